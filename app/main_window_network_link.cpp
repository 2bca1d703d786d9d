// The network link: the session's UDP link to the USR module's port 23, which relays the
// device's serial line.
#include "app/km_configuration_tool.h"

#include "forms/screen_reader_notice.h"
#include "pages/configuration_page.h"
#include "ui_km_configuration_tool.h"

void KM_Configuration_Tool_Quorin::open_network_link(const USR_module_record &module)
{
    configuration_page->clear_terminal();
    if (!device_session.network()) {
        disable_device_actions();
        disable_setting_controls();
    }
    ui->label_current_Ip->setText(QStringLiteral("  IP: ") + module.address);
    ui->label_name_of_USR->setText(QStringLiteral("  Name: ") + module.name);
    // One that cannot be reached ends the program ("No connection") from the failure report.
    device_session.open_network(module);
}

void KM_Configuration_Tool_Quorin::on_pushButton_ON_Connection_clicked()
{
    switch (device_session.method()) {
    case DeviceSession::Method::none:
        // No method chosen yet (the first dialog was closed): ask for one.
        on_pushButton_Connection_Settings_clicked();
        return;
    case DeviceSession::Method::network:
        if (device_session.module())
            open_network_link(*device_session.module());
        device_session.arm_connection_check();
        // Silent for the seconds of the check, the program would seem to have stopped; the
        // device's answer replaces this with the connection's notice.
        announce_after_burst(this, QStringLiteral("Waiting up to %1 s for the device to answer")
                                       .arg(DeviceSession::connection_check_ms / 1000));
        break;
    case DeviceSession::Method::serial:
        open_serial_link(ui->comboBox_SelectPort->currentText());
        break;
    }
    device_session.refresh();
}
