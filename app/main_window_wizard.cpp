// The connection wizard: asks for the method, opens that link and queries the device.
#include "app/km_configuration_tool.h"

#include "pages/mouse_speed_page.h"
#include "ui_km_configuration_tool.h"
#include "wizard/credentials_dialog.h"
#include "wizard/ip_settings_dialog.h"
#include "wizard/select_hardware_dialog.h"

#include <QTimer>

#include <memory>

namespace {

// The form is built while the method dialog waits for the user, once it has been painted, so
// that neither the first dialog nor the step after it waits for the form.
constexpr int form_build_after_dialog_ms = 150;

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
    // The recorded method is the method of the open link: the one chosen now is taken only
    // when its link opens, so a run ended at any step leaves everything as it was.
    ++wizard_runs;
    const Select_connection_method_Dialog::Choice in_use = method_dialog.choice();
    if (!form_built)
        QTimer::singleShot(form_build_after_dialog_ms, this, [this] { build_form(); });
    method_dialog.exec();
    build_form(); // answered before the timer: built now
    const Select_connection_method_Dialog::Choice wanted = method_dialog.choice();
    method_dialog.restore(in_use);
    const bool no_method_in_use = !in_use.rs232 && !in_use.tcp_ip;
    if (method_dialog.is_closed_by_user()) {
        if (no_method_in_use)
            show_no_method(*ui);
        return;
    }

    if (wanted.rs232) {
        method_dialog.restore(wanted);
        fill_port_list();
        mouse_speed_page->remove_custom_resolution_items();
        ui->comboBox_SelectPort->show();
        ui->label_Select_port->show();
        ui->label_current_Ip->hide();
        ui->label_name_of_USR->hide();
        ui->pushButton_Admin_Settings->hide();
        open_serial_link(ui->comboBox_SelectPort->currentText());
    } else if (wanted.tcp_ip) {
        if (!set_up_network_link(wanted)) {
            // Cancelled at a later step: the window as if the first dialog had been closed.
            if (no_method_in_use)
                show_no_method(*ui);
            return;
        }
    }

    device_session.refresh();
}

bool KM_Configuration_Tool_Quorin::set_up_network_link(
    const Select_connection_method_Dialog::Choice &wanted)
{
    // At the first start the program ends when no module answers; a later run ends as
    // cancelled.
    const auto hardware = std::make_unique<Select_hardware_Dialog>(wizard_runs == 1);
    hardware->exec();
    if (hardware->is_closed_by_user())
        return false;
    const QString module_ip = hardware->get_chosen_IP();

    // Asked again, without a limit, until a login succeeds or the user gives up; the same
    // dialog keeps the username after a refusal.
    const auto login = std::make_unique<Credentials_Dialog>(module_ip);
    do {
        login->exec();
        if (login->is_closed_by_user())
            return false;
        // A dialog that ended without a login at all counts as given up.
        if (login->get_ip_allocation_result().isEmpty())
            return false;
    } while (login->get_outcome().kind != usr::Login_outcome::Kind::accepted);

    // The record of the module the open link goes to stays until this run's link is about
    // to open; the dialog works on a copy.
    USR_module_record chosen;
    chosen.address = module_ip;
    chosen.interface = hardware->get_chosen_interface();
    chosen.username = login->get_username();
    chosen.password = login->get_password();
    chosen.ip_allocation = login->get_outcome().module.ip_allocation;
    const auto settings = std::make_unique<IP_Settings_Dialog>(chosen);
    settings->exec();
    if (settings->is_closed_by_user())
        return false;

    mouse_speed_page->remove_custom_resolution_items();
    ui->label_Select_port->hide();
    ui->comboBox_SelectPort->hide();
    ui->label_current_Ip->show();
    ui->label_name_of_USR->show();
    ui->pushButton_Admin_Settings->show();
    method_dialog.restore(wanted);
    open_network_link(settings->module_record());
    return true;
}
