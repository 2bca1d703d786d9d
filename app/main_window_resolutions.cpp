// Per-channel resolution lists: a change is the session's request for that channel.
#include "app/km_configuration_tool.h"

#include "ui_mouse_speed_page.h"

void KM_Configuration_Tool_Quorin::send_resolution(int channel, const QComboBox *list)
{
    // The program changes the lists itself only with the flag cleared.
    if (controls_live)
        device_session.set_resolution(channel, list->currentIndex() + 1);
}

void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_1_currentIndexChanged()
{
    send_resolution(1, mouse_ui->comboBox_mouse_movement_resolution_setting_1);
}

void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_2_currentIndexChanged()
{
    send_resolution(2, mouse_ui->comboBox_mouse_movement_resolution_setting_2);
}

void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_3_currentIndexChanged()
{
    send_resolution(3, mouse_ui->comboBox_mouse_movement_resolution_setting_3);
}

void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_4_currentIndexChanged()
{
    send_resolution(4, mouse_ui->comboBox_mouse_movement_resolution_setting_4);
}
