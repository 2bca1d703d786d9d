// The settings file as a pure pair: a device's settings to the file's text, and a file's
// text to the settings it sets, with the entries it skipped and the lines it does not know.
#pragma once

#include "device/device_settings.h"
#include "settingsfile/settings_entries.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

// The lines the program saves for these settings, LF line ends: the 23 labels in order, each
// with its value; a setting that is unknown has no line.
std::string settings_file_text(const DeviceSettings &settings);

// The value the entry has for these settings, as the file stores it; empty when unknown.
std::string settings_entry_value(const DeviceSettings &settings, SettingsEntry entry);

struct SettingsFileReading
{
    DeviceSettings settings; // what the file sets, the rest unknown
    // The value of each entry that is sent or shown, by entry; absent entries and skipped
    // ones have none.
    std::array<std::optional<std::string>, settings_entry_count> entries;
    // The entries present whose value is not their command (or one the device's lists cannot
    // take), in entry order.
    std::vector<SettingsEntry> skipped;
    // Lines that start with none of the file's labels; blank lines are not counted.
    std::vector<std::string> not_recognised;
    std::string text; // the file's text, LF line ends

    std::optional<std::string> &value(SettingsEntry entry) { return entries[std::size_t(entry)]; }
    const std::optional<std::string> &value(SettingsEntry entry) const
    {
        return entries[std::size_t(entry)];
    }
};

// Reads a file's text; either line-end style. The settings are what the file's entries set,
// each taken in entry order into settings that know nothing.
SettingsFileReading read_settings_text(const std::string &text);

// The settings with the file's entries among those given (those it holds and took) taken in,
// in the order given.
DeviceSettings settings_with_entries(DeviceSettings settings, const SettingsFileReading &file,
                                     const std::vector<SettingsEntry> &entries);

// Whether the file's value for row can go to a device whose settings are these (the file's
// earlier entries in place): a custom resolution needs the custom items in the device's lists.
bool entry_fits_device(const SettingsEntryRow &row, const std::string &value,
                       const DeviceSettings &device);
// The entry is not sent: it is taken out of the file's values and counted as skipped.
void skip_entry(SettingsFileReading &file, SettingsEntry entry);

// The file as an apply sends it to a device with these settings: the entries the device
// cannot take are skipped as well, in load order.
SettingsFileReading reading_for_device(SettingsFileReading file, const DeviceSettings &device);

// One entry where the device does not hold what the file says.
struct EntryDifference
{
    SettingsEntry id;
    std::string entry; // the label without ": "
    std::string file;
    std::string device;
};

// The sent entries of the file that the device's settings do not hold, in entry order.
std::vector<EntryDifference> settings_differences(const SettingsFileReading &file,
                                                  const DeviceSettings &device);

// The largest real file is a few hundred bytes; anything past this is refused unread.
constexpr qint64 settings_file_size_limit = 64 * 1024;

// A settings file read from disk with the loader's checks: its text with LF line ends, or
// the reason it was refused, in the words the user is shown.
struct SettingsFileContent
{
    std::optional<std::string> text;
    QString refusal;
};
SettingsFileContent read_settings_file(const QString &path);

// A settings file written to disk, with the line ends of the platform, through a temporary
// file that replaces the old one only once it is complete (a file that cannot be written
// stays as it was). The message is what the user is told: "File saved: PATH", or why the file
// could not be saved.
struct SettingsFileSaving
{
    bool saved = false;
    QString message;
};
SettingsFileSaving write_settings_file(const QString &path, const DeviceSettings &settings);
