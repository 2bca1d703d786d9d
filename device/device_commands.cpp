#include "device/device_commands.h"

#include "device/command_text.h"
#include "device/device_rules.h"
#include "device/mouse_text.h"

#include <algorithm>

namespace {

constexpr std::size_t movement_command_limit = 99;

bool in_range(int n, int low, int high)
{
    return n >= low && n <= high;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool starts_with(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The number that makes up the rest of command after prefix, when it is one from low to high.
std::optional<int> number_after(const std::string &command, const std::string &prefix, int low,
                                int high)
{
    if (!starts_with(command, prefix))
        return std::nullopt;
    const std::string digits = command.substr(prefix.size());
    // Two digits cover every number these commands carry.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), is_digit))
        return std::nullopt;
    const int n = std::stoi(digits);
    return in_range(n, low, high) ? std::optional<int>(n) : std::nullopt;
}

std::optional<bool> one_of(const std::string &command, const char *off, const char *on)
{
    if (command == on)
        return true;
    if (command == off)
        return false;
    return std::nullopt;
}

std::string cut(std::string text, std::size_t limit)
{
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// Up to count bytes from pos; empty when the text ends before pos.
std::string part(const std::string &text, std::size_t pos, std::size_t count)
{
    return pos < text.size() ? text.substr(pos, count) : std::string();
}

bool three_digits(const std::string &text, std::size_t from)
{
    return text.size() >= from + 3 &&
           std::all_of(text.begin() + long(from), text.begin() + long(from + 3), is_digit);
}

std::string slot_prefix(int n)
{
    return "//MM C" + std::to_string(n) + ' ';
}

} // namespace

std::string km_control_command(int channel)
{
    return in_range(channel, 1, device_rules::channel_count) ? append_number("//c", channel)
                                                             : std::string();
}

std::optional<int> read_km_control_command(const std::string &command)
{
    return number_after(command, "//c", 1, device_rules::channel_count);
}

std::string usb_control_command(int channel)
{
    return in_range(channel, 1, device_rules::channel_count) ? append_number("//u", channel)
                                                             : std::string();
}

std::optional<int> read_usb_control_command(const std::string &command)
{
    return number_after(command, "//u", 1, device_rules::channel_count);
}

std::string port_limit_command(int ports)
{
    return in_range(ports, device_rules::fewest_ports, device_rules::channel_count)
               ? append_number("//D", ports)
               : std::string();
}

std::optional<int> read_port_limit_command(const std::string &command)
{
    return number_after(command, "//D", device_rules::fewest_ports, device_rules::channel_count);
}

std::string mouse_mode_command(bool relative)
{
    return relative ? "//km" : "//ks";
}

std::optional<bool> read_mouse_mode_command(const std::string &command)
{
    return one_of(command, "//ks", "//km");
}

std::string cursor_rolling_command(bool enabled)
{
    return enabled ? "//o1" : "//o0";
}

std::optional<bool> read_cursor_rolling_command(const std::string &command)
{
    return one_of(command, "//o0", "//o1");
}

std::string buzzer_command(bool on)
{
    return on ? "//B1" : "//B0";
}

std::optional<bool> read_buzzer_command(const std::string &command)
{
    return one_of(command, "//B0", "//B1");
}

std::string resolution_command(int channel, int item_number)
{
    if (!in_range(channel, 1, device_rules::channel_count) ||
        !in_range(item_number, 1, device_rules::all_resolution_items))
        return {};
    return "//CE " + std::to_string(channel) + ' ' + std::to_string(item_number);
}

std::optional<int> read_resolution_command(int channel, const std::string &command)
{
    if (!in_range(channel, 1, device_rules::channel_count))
        return std::nullopt;
    return number_after(command, "//CE " + std::to_string(channel) + ' ', 1,
                        device_rules::all_resolution_items);
}

std::string layout_command(const ChannelLayout &layout)
{
    if (!is_showable_layout(layout))
        return {};
    std::string command = "//";
    for (int channel = 1; channel <= device_rules::channel_count; ++channel) {
        const auto [row, column] = layout[std::size_t(channel - 1)];
        command += topology_fragment_code(channel, row, column);
    }
    return command;
}

std::optional<ChannelLayout> read_layout_command(const std::string &command)
{
    // "//" and one fragment "FF0<channel>B<cell>" of seven characters per channel.
    constexpr std::size_t fragment = 7;
    if (command.size() != 2 + 4 * fragment || !starts_with(command, "//"))
        return std::nullopt;
    ChannelLayout layout;
    for (int channel = 1; channel <= device_rules::channel_count; ++channel) {
        const std::string code = command.substr(2 + std::size_t(channel - 1) * fragment, fragment);
        const std::string head = "FF0" + std::to_string(channel) + 'B';
        if (!starts_with(code, head) || !is_digit(code[5]) || !is_digit(code[6]))
            return std::nullopt;
        const int cell = (code[5] - '0') * 10 + (code[6] - '0');
        if (!in_range(cell, 1, grid_size * grid_size))
            return std::nullopt;
        layout[std::size_t(channel - 1)] = {(cell - 1) / grid_size, (cell - 1) % grid_size};
    }
    if (!is_showable_layout(layout))
        return std::nullopt;
    return layout;
}

std::string custom_slot_command(int n, const std::string &slot_text, const std::string &name)
{
    const std::string command =
        slot_prefix(n) + part(slot_text, 0, 3) + ' ' + part(slot_text, 4, 3) + ' ' + name;
    return fold_spaces(cut(command, device_rules::stored_slot_limit));
}

std::optional<std::string> read_custom_slot_command(int n, const std::string &command)
{
    if (!in_range(n, 1, device_rules::channel_count) ||
        command.size() > device_rules::stored_slot_limit || !starts_with(command, slot_prefix(n)))
        return std::nullopt;
    const std::string slot = command.substr(slot_prefix(n).size());
    const std::size_t name_at = device_rules::slot_name_offset;
    if (slot.size() < name_at || !three_digits(slot, 0) || slot[3] != ' ' ||
        !three_digits(slot, 4) || slot[7] != ' ' ||
        slot.find_first_of(std::string(" \0", 2), name_at) != std::string::npos)
        return std::nullopt;
    return slot;
}

std::string custom_movement_command(int n, const std::string &x, const std::string &y,
                                    const std::string &name)
{
    return cut(slot_prefix(n) + x + ' ' + y + ' ' + name + ' ', movement_command_limit);
}
