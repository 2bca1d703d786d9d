// Custom mouse movement settings: the four slots, their validation and their names in the
// resolution lists.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"

// TODO(mouse settings): not written yet.
void KM_Configuration_Tool_Quorin::show_custom_setting(int) {}
bool KM_Configuration_Tool_Quorin::validate_custom_setting()
{
    return false;
}
bool KM_Configuration_Tool_Quorin::check_range(QLineEdit *, int, int)
{
    return false;
}
void KM_Configuration_Tool_Quorin::add_custom_resolution_items(const std::string &, int) {}
void KM_Configuration_Tool_Quorin::remove_custom_resolution_items(int, int) {}
std::string KM_Configuration_Tool_Quorin::custom_setting_command(int) const
{
    return {};
}
void KM_Configuration_Tool_Quorin::on_pushButton_Submit_Custom_Mouse_Movement_Settings_clicked() {}
void KM_Configuration_Tool_Quorin::on_comboBox_number_of_setting_currentIndexChanged(int) {}
