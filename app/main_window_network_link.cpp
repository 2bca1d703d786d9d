// The network link: the session's UDP link to the USR module's port 23, which relays the
// device's serial line.
#include "app/km_configuration_tool.h"

#include "forms/screen_reader_notice.h"
#include "ui_km_configuration_tool.h"

void KM_Configuration_Tool_Quorin::open_network_link()
{
    ui->textEdit_Main_Terminal->clear();
    if (device_session.link_open() && device_session.network())
        show_disconnected_state();
    if (!device_session.network()) {
        disable_device_actions();
        disable_setting_controls();
    }
    const QString address = usr_module ? usr_module->address : QString();
    ui->label_current_Ip->setText(QStringLiteral("  IP: ") + address);
    ui->label_name_of_USR->setText(QStringLiteral("  Name: ") + usr_name());
    // One that cannot be reached ends the program ("No connection") from the failure report.
    device_session.open_network(address);
}

void KM_Configuration_Tool_Quorin::on_pushButton_ON_Connection_clicked()
{
    // No method chosen yet (the first dialog was closed): ask for one.
    if (!link_method.tcp_ip && !link_method.rs232) {
        on_pushButton_Connection_Settings_clicked();
        return;
    }
    if (link_method.tcp_ip) {
        open_network_link();
        device_session.arm_connection_check();
        // Silent for the seconds of the check, the program would seem to have stopped; the
        // device's answer replaces this with the connection's notice.
        announce_after_burst(this, QStringLiteral("Waiting up to %1 s for the device to answer")
                                       .arg(DeviceSession::connection_check_ms / 1000));
    } else {
        open_serial_link(ui->comboBox_SelectPort->currentText());
    }
    device_session.refresh();
}

QString KM_Configuration_Tool_Quorin::usr_name() const
{
    // Without IP settings from a network set-up the label shows the prefix alone.
    return usr_module ? usr_module->name : QString();
}
