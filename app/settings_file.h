#pragma once

#include "device/device_settings.h"
#include "settingsfile/settings_document.h"

#include <QString>

#include <optional>

// The settings file's dialogs: saves a device's settings as its labelled lines, and reads
// a file back for the session to apply. Both report what went wrong in a box.
class SettingsFile
{
public:
    // The save dialog and the writer; reports "File saved" or why the file could not be
    // saved. False when nothing was saved.
    bool save(const DeviceSettings &settings);
    // The open dialog and the reader; nothing when no file was chosen or it could not be
    // read as a settings file (then said in a box).
    std::optional<SettingsFileReading> load();

private:
    QString dialog_folder() const;
    QString ask_save_path();
    QString ask_load_path();

    // Both file dialogs open where the last one chose a file; the home folder at first.
    QString last_folder;
};
