// Configuration commands of the first page, their builders and appliers.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"

// TODO(configuration commands): not written yet.
std::string KM_Configuration_Tool_Quorin::km_control_command() const
{
    return {};
}
std::string KM_Configuration_Tool_Quorin::usb_control_command() const
{
    return {};
}
std::string KM_Configuration_Tool_Quorin::active_ports_command() const
{
    return {};
}
std::string KM_Configuration_Tool_Quorin::mouse_mode_command() const
{
    return {};
}
std::string KM_Configuration_Tool_Quorin::cursor_rolling_command() const
{
    return {};
}
std::string KM_Configuration_Tool_Quorin::buzzer_command() const
{
    return {};
}
void KM_Configuration_Tool_Quorin::apply_mouse_mode(const std::string &) {}
void KM_Configuration_Tool_Quorin::apply_cursor_rolling(const std::string &) {}
void KM_Configuration_Tool_Quorin::apply_buzzer_state(const std::string &) {}
void KM_Configuration_Tool_Quorin::set_buzzer_buttons(bool) {}
void KM_Configuration_Tool_Quorin::on_comboBox_Select_Display_Mode_currentIndexChanged() {}
void KM_Configuration_Tool_Quorin::on_comboBox_Enable_or_Disable_Cursor_Roll_currentIndexChanged()
{
}
void KM_Configuration_Tool_Quorin::on_comboBox_KM_Control_currentIndexChanged() {}
void KM_Configuration_Tool_Quorin::on_comboBox_USB_Control_currentIndexChanged() {}
void KM_Configuration_Tool_Quorin::on_comboBox_Select_active_port_currentIndexChanged() {}
void KM_Configuration_Tool_Quorin::on_pushButton_Factory_Reset_clicked() {}
void KM_Configuration_Tool_Quorin::on_pushButton_Soft_Reset_clicked() {}
void KM_Configuration_Tool_Quorin::on_pushButton_ON_Beep_clicked() {}
void KM_Configuration_Tool_Quorin::on_pushButton_OFF_Beep_clicked() {}
