// The connection wizard: asks for the method, opens that link and queries the device.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"

void KM_Configuration_Tool_Quorin::on_pushButton_Connection_Settings_clicked()
{
    method_dialog.exec();
    build_form();
    if (method_dialog.is_closed_by_user())
        return;

    if (method_dialog.serial_method_chosen()) {
        fill_port_list();
        remove_custom_resolution_items(9, 12);
        ui->comboBox_SelectPort->show();
        ui->label_Select_port->show();
        ui->label_current_Ip->hide();
        ui->label_name_of_USR->hide();
        ui->pushButton_Admin_Settings->hide();
        show_disconnected_state();
        open_serial_link(ui->comboBox_SelectPort->currentText().toStdString());
    } else if (method_dialog.network_method_chosen()) {
        // Module discovery, login and IP settings are not available yet: the network
        // method ends the wizard like a cancelled dialog.
        return;
    }

    send_initial_command();
    send_status_query();
    send_layout_query();
}
