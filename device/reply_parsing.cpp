// Reply parsing: from the device's keyed reply texts to the controls of the pages.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"

// TODO(reply parsing): not written yet.
std::string KM_Configuration_Tool_Quorin::find_value(const std::string &, const std::string &)
{
    return "0";
}
std::string KM_Configuration_Tool_Quorin::find_first_word(const std::string &, const std::string &)
{
    return "0";
}
std::string KM_Configuration_Tool_Quorin::find_layout_code(const std::string &)
{
    return {};
}
void KM_Configuration_Tool_Quorin::set_combo_from_number(QComboBox *, const std::string &) {}
void KM_Configuration_Tool_Quorin::set_label_text(QLabel *, const std::string &) {}
bool KM_Configuration_Tool_Quorin::detect_connection(const std::string &)
{
    return false;
}
void KM_Configuration_Tool_Quorin::check_layout_saved(const std::string &) {}
void KM_Configuration_Tool_Quorin::parse_km_control(const std::string &) {}
void KM_Configuration_Tool_Quorin::parse_usb_control(const std::string &) {}
void KM_Configuration_Tool_Quorin::parse_mode_control(const std::string &) {}
void KM_Configuration_Tool_Quorin::apply_status_reply() {}
void KM_Configuration_Tool_Quorin::apply_settings_reply() {}
void KM_Configuration_Tool_Quorin::apply_port_limit(int) {}
void KM_Configuration_Tool_Quorin::apply_channel_resolutions() {}
void KM_Configuration_Tool_Quorin::apply_device_replies() {}
