// The settings file as a pure pair: a device's settings to the file's text, and a file's
// text to the settings it sets, with the entries it skipped and the lines it does not know.
#pragma once

#include "device/device_settings.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

// Entry ids (settings_text.h): 0 to 14 are commands sent to the device, 15 to 18 the slot
// texts that are only shown. A load sends the first stage, then the second.
constexpr int settings_entry_count = 19;
constexpr int sent_entry_count = 15;
inline constexpr std::array<int, 9> settings_stage_one = {0, 5, 6, 7, 8, 9, 10, 11, 12};
inline constexpr std::array<int, 10> settings_stage_two = {1, 3, 4, 13, 14, 15, 16, 17, 18, 2};

// The 23 lines the program saves for these settings, LF line ends.
std::string settings_file_text(const DeviceSettings &settings);

// The value entry id has for these settings, as the file stores it.
std::string settings_entry_value(const DeviceSettings &settings, int id);

struct SettingsFileReading
{
    DeviceSettings settings; // what the file sets, the rest as a factory device reports it
    // The value of each entry that is sent or shown; absent entries and skipped ones have
    // none.
    std::array<std::optional<std::string>, settings_entry_count> entries;
    // Ids of the entries present whose value is not their label's command (or one the
    // device's lists cannot take), in id order.
    std::vector<int> skipped;
    // Lines that start with none of the file's labels; blank lines are not counted.
    std::vector<std::string> not_recognised;
    std::string text; // the file's text, LF line ends
};

// Reads a file's text; either line-end style.
SettingsFileReading read_settings_text(const std::string &text);

// The settings with the file's entries among ids (those it holds and took) in place.
DeviceSettings settings_with_entries(DeviceSettings settings, const SettingsFileReading &file,
                                     const int *ids, std::size_t count);

// Whether entry id of the file can go to a device whose settings are these (the file's earlier
// entries in place): a custom resolution needs the custom items in the device's lists.
bool entry_fits_device(const SettingsFileReading &file, int id, const DeviceSettings &device);

// The file as an apply sends it to a device with these settings: the entries the device
// cannot take are skipped as well, stage by stage.
SettingsFileReading reading_for_device(SettingsFileReading file, const DeviceSettings &device);

// One entry where the device does not hold what the file says.
struct EntryDifference
{
    std::string entry; // the label without ": "
    std::string file;
    std::string device;
};

// The sent entries of the file that the device's settings do not hold, in id order.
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
