// Per-channel resolution lists.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"

// TODO(resolution settings): not written yet.
std::string KM_Configuration_Tool_Quorin::resolution_command(char, const QComboBox *) const
{
    return {};
}
void KM_Configuration_Tool_Quorin::send_resolution(char, const QComboBox *) {}
void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_1_currentIndexChanged()
{
}
void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_2_currentIndexChanged()
{
}
void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_3_currentIndexChanged()
{
}
void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_4_currentIndexChanged()
{
}
