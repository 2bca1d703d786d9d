#include "settingsfile/settings_entries.h"

#include "device/device_commands.h"
#include "settingsfile/settings_text.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

std::size_t index_of(int n)
{
    return std::size_t(n - 1);
}

template <auto read> bool is_command(const std::string &value, int)
{
    return read(value).has_value();
}

template <auto read> bool is_numbered_command(const std::string &value, int n)
{
    return read(n, value).has_value();
}

template <int DeviceSettings::*setting, auto read>
bool take_number(DeviceSettings &s, const std::string &value, const std::string &, int)
{
    s.*setting = *read(value);
    return true;
}

template <Toggle DeviceSettings::*setting, auto read>
bool take_toggle(DeviceSettings &s, const std::string &value, const std::string &, int)
{
    s.*setting = toggle_of(*read(value));
    return true;
}

bool any_value(const std::string &, int)
{
    return true;
}

std::string slot_value(const DeviceSettings &s, int n)
{
    return s.custom_slot_command(n);
}

// The slot as the command sets it: its text from "XXX YYY" on.
bool take_slot(DeviceSettings &s, const std::string &value, const std::string &, int n)
{
    s.slot_texts[index_of(n)] = *read_custom_slot_command(n, value);
    return true;
}

std::string resolution_value(const DeviceSettings &s, int channel)
{
    return s.resolution_command(channel);
}

bool take_resolution(DeviceSettings &s, const std::string &value, const std::string &, int channel)
{
    s.resolutions[index_of(channel)] = *read_resolution_command(channel, value);
    return true;
}

// A custom item may also be one the device names itself: whether the lists hold the custom
// items is known only where the file is applied, from the slots the device holds and those
// the file's earlier entries set.
bool resolution_fits(const DeviceSettings &device, const std::string &value, int channel)
{
    return *read_resolution_command(channel, value) <= device_rules::fixed_resolution_items ||
           device.has_custom_items();
}

// The grid is placed from the coordinates lines; the command is what the device is sent.
bool take_layout(DeviceSettings &s, const std::string &, const std::string &file, int)
{
    ChannelLayout cells;
    for (int channel = 1; channel <= device_rules::channel_count; ++channel) {
        const std::optional<std::pair<int, int>> cell =
            grid_position(entry_value_in(file, coordinates_label(channel)));
        if (!cell)
            return false;
        cells[index_of(channel)] = *cell;
    }
    if (!is_showable_layout(cells))
        return false;
    s.layout = cells;
    return true;
}

std::string coordinates_value(const DeviceSettings &s, int channel)
{
    if (!s.layout)
        return {};
    const auto [row, column] = (*s.layout)[index_of(channel)];
    return coordinates_text(row, column);
}

std::string label_value(const DeviceSettings &s, int n)
{
    return s.slot_texts[index_of(n)];
}

// A label line is only shown. It gives the text of a slot nothing else gave; over a slot the
// file's command set, or the device holds, it takes only a text that names the same item, so
// that the resolution lists keep the names the device holds.
bool take_label(DeviceSettings &s, const std::string &value, const std::string &, int n)
{
    std::string &text = s.slot_texts[index_of(n)];
    DeviceSettings labelled = s;
    labelled.slot_texts[index_of(n)] = value;
    if (text.empty() || (value.size() >= device_rules::slot_name_offset &&
                         labelled.custom_name(n - 1) == s.custom_name(n - 1)))
        text = value;
    return true;
}

using E = SettingsEntry;
using S = DeviceSettings;

template <std::string (DeviceSettings::*command)() const>
std::string command_of(const DeviceSettings &s, int)
{
    return (s.*command)();
}

// A setting of its own: sent, about no slot or channel, with no lines after its own.
constexpr SettingsEntryRow setting_row(SettingsEntry entry, const char *label, std::size_t line,
                                       LoadStage stage, EntryValue value,
                                       EntryRecognises recognises, EntryTake take)
{
    return {entry, label, line, stage, true, 0, value, recognises, take, nullptr, 0, {}, {}};
}

constexpr SettingsEntryRow slot_row(SettingsEntry entry, const char *label, std::size_t line, int n)
{
    SettingsEntryRow row = setting_row(entry, label, line, LoadStage::one, slot_value,
                                       is_numbered_command<read_custom_slot_command>, take_slot);
    row.number = n;
    return row;
}

constexpr SettingsEntryRow resolution_row(SettingsEntry entry, const char *label, std::size_t line,
                                          int channel)
{
    SettingsEntryRow row =
        setting_row(entry, label, line, LoadStage::one, resolution_value,
                    is_numbered_command<read_resolution_command>, take_resolution);
    row.number = channel;
    row.fits = resolution_fits;
    return row;
}

constexpr SettingsEntryRow layout_row(SettingsEntry entry, const char *label, std::size_t line)
{
    SettingsEntryRow row =
        setting_row(entry, label, line, LoadStage::two, command_of<&S::layout_command>,
                    is_command<read_layout_command>, take_layout);
    row.following = device_rules::channel_count;
    row.following_label = coordinates_label;
    row.following_value = coordinates_value;
    return row;
}

constexpr SettingsEntryRow label_row(SettingsEntry entry, const char *label, std::size_t line,
                                     int n)
{
    SettingsEntryRow row =
        setting_row(entry, label, line, LoadStage::two, label_value, any_value, take_label);
    row.sent = false;
    row.number = n;
    return row;
}

constexpr std::array<SettingsEntryRow, settings_entry_count> rows = {{
    // Stage one: the resolutions after the slots, which name the lists' custom items.
    setting_row(E::km_control, "KM Control: ", 0, LoadStage::one,
                command_of<&S::km_control_command>, is_command<read_km_control_command>,
                take_number<&S::km_control, read_km_control_command>),
    slot_row(E::custom_slot_1, "Custom mouse movement setting 1: ", 8, 1),
    slot_row(E::custom_slot_2, "Custom mouse movement setting 2: ", 9, 2),
    slot_row(E::custom_slot_3, "Custom mouse movement setting 3: ", 10, 3),
    slot_row(E::custom_slot_4, "Custom mouse movement setting 4: ", 11, 4),
    resolution_row(E::resolution_1, "Resolution channel 1: ", 4, 1),
    resolution_row(E::resolution_2, "Resolution channel 2: ", 5, 2),
    resolution_row(E::resolution_3, "Resolution channel 3: ", 6, 3),
    resolution_row(E::resolution_4, "Resolution channel 4: ", 7, 4),
    // Stage two, the mouse mode last.
    setting_row(E::usb_control, "USB Control: ", 1, LoadStage::two,
                command_of<&S::usb_control_command>, is_command<read_usb_control_command>,
                take_number<&S::usb_control, read_usb_control_command>),
    setting_row(E::port_limit, "Limit Ports: ", 2, LoadStage::two,
                command_of<&S::port_limit_command>, is_command<read_port_limit_command>,
                take_number<&S::port_limit, read_port_limit_command>),
    setting_row(E::cursor_rolling, "Cursor Rolling: ", 3, LoadStage::two,
                command_of<&S::cursor_rolling_command>, is_command<read_cursor_rolling_command>,
                take_toggle<&S::cursor_rolling, read_cursor_rolling_command>),
    // The four coordinates lines after its own belong to it.
    layout_row(E::layout, "Grid settings: ", 16),
    setting_row(E::buzzer, "Buzzer: ", 21, LoadStage::two, command_of<&S::buzzer_command>,
                is_command<read_buzzer_command>, take_toggle<&S::buzzer, read_buzzer_command>),
    label_row(E::slot_label_1, "Data from mouse movement label 1: ", 12, 1),
    label_row(E::slot_label_2, "Data from mouse movement label 2: ", 13, 2),
    label_row(E::slot_label_3, "Data from mouse movement label 3: ", 14, 3),
    label_row(E::slot_label_4, "Data from mouse movement label 4: ", 15, 4),
    setting_row(E::mouse_mode, "Mouse Mode: ", 22, LoadStage::two,
                command_of<&S::mouse_mode_command>, is_command<read_mouse_mode_command>,
                take_toggle<&S::relative_mouse, read_mouse_mode_command>),
}};

constexpr bool rows_in_entry_order()
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].entry != SettingsEntry(i))
            return false;
    }
    return true;
}

constexpr bool stage_one_first()
{
    bool in_stage_two = false;
    for (const SettingsEntryRow &row : rows) {
        if (row.stage == LoadStage::two)
            in_stage_two = true;
        else if (in_stage_two)
            return false;
    }
    return true;
}

constexpr bool every_line_once()
{
    std::array<int, settings_line_count> rows_on{};
    for (const SettingsEntryRow &row : rows) {
        for (std::size_t k = 0; k <= std::size_t(row.following); ++k) {
            if (row.line + k >= settings_line_count)
                return false;
            ++rows_on[row.line + k];
        }
    }
    for (int n : rows_on) {
        if (n != 1)
            return false;
    }
    return true;
}

static_assert(rows_in_entry_order(), "one row per entry, in SettingsEntry order");
static_assert(stage_one_first(), "a load sends stage one before stage two");
static_assert(every_line_once(), "each of the file's lines belongs to one entry");

} // namespace

const std::array<SettingsEntryRow, settings_entry_count> settings_entries = rows;

const SettingsEntryRow &settings_entry(SettingsEntry entry)
{
    return settings_entries.at(std::size_t(entry));
}

const char *settings_entry_label(SettingsEntry entry)
{
    return settings_entry(entry).label;
}

std::string settings_entry_name(SettingsEntry entry)
{
    std::string name = settings_entry_label(entry);
    name.resize(name.size() - 2); // ": "
    return name;
}

const std::array<std::string, settings_line_count> &settings_file_labels()
{
    static const std::array<std::string, settings_line_count> labels = [] {
        std::array<std::string, settings_line_count> all;
        for (const SettingsEntryRow &row : settings_entries) {
            all[row.line] = row.label;
            for (int k = 1; k <= row.following; ++k)
                all[row.line + std::size_t(k)] = row.following_label(k);
        }
        return all;
    }();
    return labels;
}

bool holds_any_setting(const std::string &text)
{
    const auto &labels = settings_file_labels();
    return std::any_of(labels.begin(), labels.end(),
                       [&](const std::string &label) { return holds_entry(text, label); });
}

std::vector<std::string> unrecognised_lines(const std::string &text)
{
    const auto &labels = settings_file_labels();
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", from), text.size());
        const std::string line = text.substr(from, end - from);
        const bool labelled = std::any_of(labels.begin(), labels.end(), [&](const std::string &l) {
            return line.compare(0, l.size(), l) == 0;
        });
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        if (!labelled && !blank)
            lines.push_back(line);
        from = end + 1;
    }
    return lines;
}
