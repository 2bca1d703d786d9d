// The settings file's text without a window: a file written line by line reads back the
// entries it was written with, on either line-end style, every lookup takes any text, every
// custom slot the reply update takes is saved as an entry that loads back as it was, and device
// settings saved and read back are the same settings.
#include "device/device_commands.h"
#include "device/mouse_text.h"
#include "device/reply_text.h"
#include "settingsfile/settings_document.h"
#include "settingsfile/settings_text.h"

#include <QByteArray>
#include <QString>
#include <algorithm>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool has_line_end(const std::string &text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// The file as a system with another line-end style would hand it over.
std::string with_line_ends(const std::string &text, const char *line_end)
{
    std::string result;
    result.reserve(text.size() + 2 * settings_line_count);
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        result.append(text, from, at - from).append(line_end);
        from = at + 1;
    }
    return result.append(text, from, std::string::npos);
}

// The labels as the file's writer and reader take them, built once.
const std::vector<std::string> &labels()
{
    static const std::vector<std::string> all(settings_file_labels().begin(),
                                              settings_file_labels().end());
    return all;
}

const std::vector<std::string> &entry_labels()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> result;
        for (const SettingsEntryRow &row : settings_entries)
            result.emplace_back(row.label);
        return result;
    }();
    return all;
}

// The input's parts between bytes 0xFF are the values of the file's lines, in file order (a
// text shown on the pages is UTF-8, which never holds that byte); a missing one is empty, as
// a page the device has not filled yet writes it.
void check_round_trip(const std::string &input)
{
    std::vector<std::string> values(settings_line_count);
    std::size_t from = 0;
    for (std::size_t i = 0; i < values.size() && from <= input.size(); ++i) {
        const std::size_t end = std::min(input.find('\xff', from), input.size());
        values[i] = input.substr(from, end - from);
        from = end + 1;
    }
    std::string file;
    file.reserve(1024 + input.size());
    for (std::size_t i = 0; i < settings_line_count; ++i)
        file += settings_line(labels()[i], values[i]);
    if (!holds_any_setting(file))
        __builtin_trap();
    static const char *const line_ends[] = {"\n", "\r\n", "\r"};
    const std::size_t style = input.size() % 3;
    const std::string stored =
        normalise_line_ends(style == 0 ? file : with_line_ends(file, line_ends[style]));
    for (std::size_t i = 0; i < settings_line_count; ++i) {
        if (entry_value_in(stored, labels()[i]) != single_line(values[i]))
            __builtin_trap();
    }
}

void check_lookups(const std::string &text)
{
    const std::string normal = normalise_line_ends(text);
    if (normal.find('\r') != std::string::npos || normalise_line_ends(normal) != normal)
        __builtin_trap();
    for (const std::string &label : entry_labels()) {
        if (has_line_end(entry_value_in(normal, label)))
            __builtin_trap();
    }
    // The numbers a load reads, from the key each entry is read with.
    using E = SettingsEntry;
    const std::pair<SettingsEntry, const char *> numbers[] = {{E::km_control, "//c"},
                                                              {E::usb_control, "//u"},
                                                              {E::port_limit, "//D"},
                                                              {E::resolution_1, "//CE 1 "},
                                                              {E::resolution_4, "//CE 4 "}};
    for (const auto &[entry, key] : numbers) {
        try {
            number_after_key(entry_value_in(normal, settings_entry_label(entry)), key);
        } catch (const std::invalid_argument &) {
        } catch (const std::out_of_range &) {
        }
    }
    const auto [row, column] = coordinate_texts(entry_value_in(normal, coordinates_label(1)));
    if (row.empty() || column.empty() || row.find(' ') != std::string::npos)
        __builtin_trap();
    if (has_line_end(single_line(text)))
        __builtin_trap();
}

bool three_digits(const std::string &text, std::size_t from)
{
    return text.size() >= from + 3 &&
           std::all_of(text.begin() + long(from), text.begin() + long(from + 3),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The input as a settings reply that came in over a link. Each slot the reply update takes
// (a text that reaches its name) with X and Y of three digits is written as the save writes
// it; the load must take that entry and send it as it was written, and the slot it sets
// gives the same command again.
void check_saved_slots(const std::string &input)
{
    const std::string reply = piece_from_bytes(QByteArray::fromStdString(input)).toStdString();
    for (int n = 1; n <= 4; ++n) {
        const std::string slot = slot_text_in_reply(reply, n);
        if (slot.size() < 8 || !three_digits(slot, 0) || !three_digits(slot, 4))
            continue;
        // The name as the resolution lists hold it, which is where the save takes it from.
        const std::string name = QString::fromStdString(custom_item_name(slot, 8)).toStdString();
        const std::string stored = custom_slot_command(n, slot, name);
        const auto entry = SettingsEntry(int(SettingsEntry::custom_slot_1) + n - 1);
        const std::string label = settings_entry_label(entry);
        const std::string file = normalise_line_ends(settings_line(label, stored));
        const SettingsFileReading reading = read_settings_text(file);
        const std::optional<std::string> &loaded = reading.value(entry);
        if (!holds_entry(file, label) || !reading.not_recognised.empty() || !loaded ||
            *loaded != single_line(stored) || reading.settings.custom_slot_command(n) != *loaded)
            __builtin_trap();
    }
}

// Device settings made from the input, as a device may report them: a slot text is three
// digits, three digits and a name (of any printable bytes and spaces) whose command fits the
// device's buffer. Saved and read back, the file gives the same settings, every entry taken.
void check_value_round_trip(const std::string &input)
{
    const auto byte = [&](std::size_t i) {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : 0;
    };
    // "//MM Cn XXX YYY " leaves this much of the buffer to the name.
    const std::size_t name_room = device_rules::stored_slot_limit - 16;
    DeviceSettings settings;
    settings.km_control = byte(0) % 5;
    settings.usb_control = byte(1) % 5;
    settings.port_limit = std::array<int, 4>{0, 2, 3, 4}[byte(2) % 4];
    // Unknown, off or on each.
    settings.relative_mouse = static_cast<Toggle>(byte(3) % 3);
    settings.cursor_rolling = static_cast<Toggle>(byte(3) / 3 % 3);
    settings.buzzer = static_cast<Toggle>(byte(3) / 9 % 3);
    for (std::size_t k = 0; k < 4; ++k)
        settings.resolutions[k] = byte(4 + k) % 14;
    ChannelLayout layout;
    for (std::size_t k = 0; k < 4; ++k)
        layout[k] = {byte(8 + k) % 16 / 4, byte(8 + k) % 4};
    if (is_showable_layout(layout))
        settings.layout = layout;
    std::size_t from = 12;
    for (std::string &slot : settings.slot_texts) {
        for (std::size_t k = 0; k < 6; ++k)
            slot += char('0' + byte(from + k) % 10);
        slot.insert(3, 1, ' ');
        slot += ' ';
        from += 6;
        std::string name;
        std::size_t stored = 0; // the name's bytes in the stored command, which has no blanks
        for (; from < input.size() && input[from] != '\xff'; ++from) {
            const auto c = static_cast<unsigned char>(input[from]);
            if (c >= 0x20 && c != 0x7f && (c == ' ' || ++stored <= name_room))
                name += char(c);
        }
        ++from;
        if (name.find_first_not_of(' ') == std::string::npos)
            name = "N";
        slot += name;
    }
    const SettingsFileReading reading = read_settings_text(settings_file_text(settings));
    if (!reading.not_recognised.empty() || !(reading.settings == settings))
        __builtin_trap();
    if (!settings_differences(reading, settings).empty())
        __builtin_trap();
}

} // namespace

// The first byte picks what the rest of the input is: device settings to save and read back
// (0xfe), the values of a file to write and read back (0 modulo 4), a settings reply whose
// slots are saved and loaded (other bytes 2 modulo 4), or a text to read as a file (odd).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] == 0xfe) {
        check_value_round_trip(input);
        return 0;
    }
    if (data[0] % 4 == 0) {
        check_round_trip(input);
        return 0;
    }
    if (data[0] % 4 == 2) {
        check_saved_slots(input);
        return 0;
    }
    check_lookups(input);
    // A cell's coordinates read back as the row and column they were written from.
    if (size >= 3) {
        const int row = std::int8_t(data[1]);
        const int column = std::int8_t(data[2]);
        const auto [r, c] = coordinate_texts(coordinates_text(row, column));
        if (std::stoi(r) != row || std::stoi(c) != column)
            __builtin_trap();
    }
    return 0;
}
