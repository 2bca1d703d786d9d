// The main window's Admin Settings button: changes the connected module's name and
// credentials and keeps the IP settings store up to date.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"
#include "usr/change_setting_for_usr_dialog.h"

void KM_Configuration_Tool_Quorin::on_pushButton_Admin_Settings_clicked()
{
    // The button is shown only after a network set-up, which creates the store.
    if (!ip_settings_dialog)
        return;
    IP_Settings_Dialog &store = *ip_settings_dialog;
    Change_setting_for_USR_Dialog dialog(usr_ip, store.get_static_IP(), store.get_subnet_mask(),
                                         store.get_gateway(), store.get_ip_allocation(),
                                         store.get_username(), store.get_password(),
                                         store.get_name_of_USR());
    dialog.exec();
    if (!dialog.is_applied())
        return;
    store.set_username(dialog.get_username());
    store.set_password(dialog.get_password());
    store.set_name_of_USR(dialog.get_name_of_USR());
    ui->label_name_of_USR->setText(QStringLiteral("  Name: ") + store.get_name_of_USR());
}
