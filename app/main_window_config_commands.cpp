// Configuration commands of the first page, their builders and appliers.
#include "app/km_configuration_tool.h"

#include "app/yes_no_dialog.h"
#include "device/command_text.h"
#include "ui_km_configuration_tool.h"

#include <QTimer>

namespace {

// Wait after a factory reset before the device is read again; the relayed link answers
// sooner.
constexpr int network_reset_refresh_ms = 1350;
constexpr int serial_reset_refresh_ms = 2500;

} // namespace

std::string KM_Configuration_Tool_Quorin::km_control_command() const
{
    return append_number("//c", ui->comboBox_KM_Control->currentIndex() + 1);
}

std::string KM_Configuration_Tool_Quorin::usb_control_command() const
{
    return append_number("//u", ui->comboBox_USB_Control->currentIndex() + 1);
}

std::string KM_Configuration_Tool_Quorin::active_ports_command() const
{
    return append_number("//D", ui->comboBox_Select_active_port->currentIndex() + 2);
}

std::string KM_Configuration_Tool_Quorin::mouse_mode_command() const
{
    return ui->comboBox_Select_Display_Mode->currentIndex() == 0 ? "//ks" : "//km";
}

std::string KM_Configuration_Tool_Quorin::cursor_rolling_command() const
{
    return ui->comboBox_Enable_or_Disable_Cursor_Roll->currentIndex() == 0 ? "//o0" : "//o1";
}

std::string KM_Configuration_Tool_Quorin::buzzer_command() const
{
    return buzzer_on ? "//B1" : "//B0";
}

// Replies and stored commands carry the value as is, line-end bytes included, so only the
// exact texts count.
void KM_Configuration_Tool_Quorin::apply_mouse_mode(const std::string &value)
{
    const bool relative = value == "Relative Mouse Mode" || value == "//km";
    ui->comboBox_Select_Display_Mode->setCurrentIndex(relative ? 1 : 0);
}

void KM_Configuration_Tool_Quorin::apply_cursor_rolling(const std::string &value)
{
    const bool enabled = value == "Enabled" || value == "//o1";
    ui->comboBox_Enable_or_Disable_Cursor_Roll->setCurrentIndex(enabled ? 1 : 0);
}

void KM_Configuration_Tool_Quorin::apply_buzzer_state(const std::string &value)
{
    set_buzzer_buttons(value == "on" || value == "//B1");
}

void KM_Configuration_Tool_Quorin::set_buzzer_buttons(bool on)
{
    buzzer_on = on;
    ui->pushButton_ON_Beep->setEnabled(!on);
    ui->pushButton_OFF_Beep->setEnabled(on);
}

void KM_Configuration_Tool_Quorin::on_comboBox_Select_Display_Mode_currentIndexChanged()
{
    if (!controls_live)
        return;
    std::string command = mouse_mode_command();
    send_command(command);
}

void KM_Configuration_Tool_Quorin::on_comboBox_Enable_or_Disable_Cursor_Roll_currentIndexChanged()
{
    if (!controls_live)
        return;
    std::string command = cursor_rolling_command();
    send_command(command);
}

void KM_Configuration_Tool_Quorin::on_comboBox_KM_Control_currentIndexChanged()
{
    if (!controls_live)
        return;
    std::string command = km_control_command();
    send_command(command);
}

void KM_Configuration_Tool_Quorin::on_comboBox_USB_Control_currentIndexChanged()
{
    if (!controls_live)
        return;
    std::string command = usb_control_command();
    send_command(command);
}

void KM_Configuration_Tool_Quorin::on_comboBox_Select_active_port_currentIndexChanged()
{
    if (!controls_live)
        return;
    std::string command = active_ports_command();
    send_command(command);
    apply_active_ports(ui->comboBox_Select_active_port->currentIndex());
}

void KM_Configuration_Tool_Quorin::on_pushButton_Factory_Reset_clicked()
{
    Yes_No_Dialog dialog(QStringLiteral("Perform factory reset?"), QStringLiteral("Confirm"),
                         QStringLiteral("Cancel"));
    dialog.exec();
    if (dialog.get_result() != QLatin1String("OK"))
        return;
    std::string command = "//F";
    send_command(command);
    // The device needs a while to come back from the reset.
    if (udp_socket)
        QTimer::singleShot(network_reset_refresh_ms, this,
                           &KM_Configuration_Tool_Quorin::refresh_UI);
    else if (serial_port)
        QTimer::singleShot(serial_reset_refresh_ms, this,
                           &KM_Configuration_Tool_Quorin::refresh_UI);
}

void KM_Configuration_Tool_Quorin::on_pushButton_Soft_Reset_clicked()
{
    std::string command = "//R";
    send_command(command);
}

void KM_Configuration_Tool_Quorin::on_pushButton_ON_Beep_clicked()
{
    set_buzzer_buttons(true);
    std::string command = "//B1";
    send_command(command);
}

void KM_Configuration_Tool_Quorin::on_pushButton_OFF_Beep_clicked()
{
    set_buzzer_buttons(false);
    std::string command = "//B0";
    send_command(command);
}
