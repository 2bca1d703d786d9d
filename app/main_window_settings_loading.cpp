// The settings file buttons: a save writes the session's settings, a load hands the file to
// the session, which applies it in two stages.
#include "app/km_configuration_tool.h"

void KM_Configuration_Tool_Quorin::on_pushButton_Create_Settings_File_clicked()
{
    // The device is read again as the file is written; the file holds what the pages show.
    device_session.query_settings();
    settings_file.save(settings_as_shown());
}

void KM_Configuration_Tool_Quorin::on_pushButton_Load_Settings_File_clicked()
{
    if (const std::optional<SettingsFileReading> file = settings_file.load()) {
        device_session.apply_settings_file(*file);
        return;
    }
    // Nothing was applied: read the device again, its custom names with the rest.
    device_session.refresh();
}
