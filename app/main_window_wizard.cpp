// The connection wizard's end in the window: the chosen method's controls, and its link
// opened through the session.
#include "app/km_configuration_tool.h"

#include "pages/mouse_speed_page.h"
#include "ui_km_configuration_tool.h"

namespace {

// No method in use yet: neither method's controls, and ON asks for one.
void show_no_method(Ui::XNT_Mobile_Setter_UI &ui)
{
    for (QWidget *w :
         {static_cast<QWidget *>(ui.label_Select_port),
          static_cast<QWidget *>(ui.comboBox_SelectPort),
          static_cast<QWidget *>(ui.label_current_Ip), static_cast<QWidget *>(ui.label_name_of_USR),
          static_cast<QWidget *>(ui.pushButton_Admin_Settings)})
        w->hide();
}

} // namespace

void KM_Configuration_Tool_Quorin::on_pushButton_Connection_Settings_clicked()
{
    // The main form is built while the method dialog waits for the user.
    const Wizard_outcome outcome = connection_wizard.run([this] { build_form(); });
    switch (outcome.result) {
    case Wizard_outcome::Result::cancelled:
        // A run ended at any step leaves the window and the open link as they were.
        if (device_session.method() == DeviceSession::Method::none)
            show_no_method(*ui);
        return;
    case Wizard_outcome::Result::serial:
        fill_port_list();
        mouse_speed_page->remove_custom_resolution_items();
        ui->comboBox_SelectPort->show();
        ui->label_Select_port->show();
        ui->label_current_Ip->hide();
        ui->label_name_of_USR->hide();
        ui->pushButton_Admin_Settings->hide();
        open_serial_link(ui->comboBox_SelectPort->currentText());
        break;
    case Wizard_outcome::Result::network:
        mouse_speed_page->remove_custom_resolution_items();
        ui->label_Select_port->hide();
        ui->comboBox_SelectPort->hide();
        ui->label_current_Ip->show();
        ui->label_name_of_USR->show();
        ui->pushButton_Admin_Settings->show();
        open_network_link(outcome.module);
        break;
    }
    device_session.refresh();
}
