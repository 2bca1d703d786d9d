// The settings file's entries: one row each, saying where the entry stands in the file, when a
// load sends it, how its value is built from the device's settings, how a file's value is
// recognised as its command and how that value is taken into the settings.
#pragma once

#include "device/device_settings.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// In the order a load applies them: stage one, then stage two (mouse mode last).
enum class SettingsEntry {
    km_control,
    custom_slot_1,
    custom_slot_2,
    custom_slot_3,
    custom_slot_4,
    resolution_1,
    resolution_2,
    resolution_3,
    resolution_4,
    usb_control,
    port_limit,
    cursor_rolling,
    layout,
    buzzer,
    slot_label_1,
    slot_label_2,
    slot_label_3,
    slot_label_4,
    mouse_mode,
};

constexpr std::size_t settings_entry_count = 19;
// The entries' lines and the four coordinates lines that belong to the layout.
constexpr std::size_t settings_line_count = 23;

// A load sends stage one at once and stage two 2 s later.
enum class LoadStage { one, two };

// Its value for the settings, as the file stores it; empty while the setting is unknown.
using EntryValue = std::string (*)(const DeviceSettings &settings, int number);
// True when a file's value is the entry's command; an entry only shown takes any value. A
// settings file is outside input: only such a value may reach the device.
using EntryRecognises = bool (*)(const std::string &value, int number);
// Takes a recognised value into the settings; false when the file does not give what the
// entry sets (the layout's coordinates), and the entry is skipped. file is the whole text.
using EntryTake = bool (*)(DeviceSettings &settings, const std::string &value,
                           const std::string &file, int number);
// True when a device whose settings are these can take the value; one it cannot take is
// skipped where the file is applied.
using EntryFits = bool (*)(const DeviceSettings &device, const std::string &value, int number);

struct SettingsEntryRow
{
    SettingsEntry entry;
    const char *label; // as the file writes it, ": " included
    std::size_t line;  // of its label among the file's lines, from 0
    LoadStage stage;
    bool sent;  // a command sent to the device; the others are only shown
    int number; // the slot or channel (1 to 4) it is about; 0 for none

    EntryValue value;
    EntryRecognises recognises;
    EntryTake take;
    EntryFits fits; // null: every device takes it

    // The lines after its own that belong to it (the layout's coordinates, one per channel):
    // how many, and the label and value of line k (1 to following), empty while unknown.
    int following;
    std::string (*following_label)(int k);
    std::string (*following_value)(const DeviceSettings &settings, int k);
};

// One row per entry, in SettingsEntry order.
extern const std::array<SettingsEntryRow, settings_entry_count> settings_entries;

const SettingsEntryRow &settings_entry(SettingsEntry entry);

// The label of an entry, and the label as messages name the entry: without its ": ".
const char *settings_entry_label(SettingsEntry entry);
std::string settings_entry_name(SettingsEntry entry);

// The file's labels in file order.
const std::array<std::string, settings_line_count> &settings_file_labels();

// True when a line of text starts with one of the file's labels.
bool holds_any_setting(const std::string &text);

// The lines of text that start with none of the file's labels, in file order; blank lines
// (nothing but spaces and tabs) are left out.
std::vector<std::string> unrecognised_lines(const std::string &text);
