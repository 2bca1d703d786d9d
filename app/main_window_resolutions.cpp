// Per-channel resolution lists.
#include "app/km_configuration_tool.h"

#include "device/mouse_text.h"
#include "ui_km_configuration_tool.h"

std::string KM_Configuration_Tool_Quorin::resolution_command(char channel_digit,
                                                             const QComboBox *list) const
{
    return resolution_command_text(channel_digit, list->currentIndex());
}

void KM_Configuration_Tool_Quorin::send_resolution(char channel_digit, const QComboBox *list)
{
    // The program changes the lists itself only with the flag cleared.
    if (!controls_live)
        return;
    std::string command = resolution_command(channel_digit, list);
    send_command(command);
}

void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_1_currentIndexChanged()
{
    send_resolution('1', ui->comboBox_mouse_movement_resolution_setting_1);
}

void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_2_currentIndexChanged()
{
    send_resolution('2', ui->comboBox_mouse_movement_resolution_setting_2);
}

void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_3_currentIndexChanged()
{
    send_resolution('3', ui->comboBox_mouse_movement_resolution_setting_3);
}

void KM_Configuration_Tool_Quorin::
    on_comboBox_mouse_movement_resolution_setting_4_currentIndexChanged()
{
    send_resolution('4', ui->comboBox_mouse_movement_resolution_setting_4);
}
