// The main window's Admin Settings button: changes the connected module's name and
// credentials and keeps the module's record up to date.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"
#include "wizard/change_setting_for_usr_dialog.h"

void KM_Configuration_Tool_Quorin::on_pushButton_Admin_Settings_clicked()
{
    // The button is shown only after a network set-up, which sets the record.
    if (!device_session.module())
        return;
    // The settings frame carries the IP settings the module holds, so that they stay.
    USR_module_record module = *device_session.module();
    Change_setting_for_USR_Dialog dialog(module.address, module.static_IP, module.subnet_mask,
                                         module.gateway, module.ip_allocation, module.username,
                                         module.password, module.name);
    dialog.exec();
    if (!dialog.is_applied())
        return;
    module.username = dialog.get_username();
    module.password = dialog.get_password();
    module.name = dialog.get_name_of_USR();
    device_session.set_module(module);
    ui->label_name_of_USR->setText(QStringLiteral("  Name: ") + module.name);
}
