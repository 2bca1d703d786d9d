#include "device/device_settings.h"

#include "device/command_text.h"
#include "device/event_log.h"
#include "device/mouse_text.h"
#include "device/reply_text.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <tuple>

bool device_rules::speed_in_range(int speed)
{
    return speed >= speed_min && speed <= speed_max;
}

const std::array<const char *, device_rules::fixed_resolution_items>
    device_rules::fixed_resolution_names = {"1080p",     "4K",        "2K",
                                            "3840x1080", "5760x1080", "7680x1080",
                                            "1920x2160", "1920x3240", "1920x4320"};

std::vector<std::string> DeviceSettings::resolution_items() const
{
    std::vector<std::string> items(device_rules::fixed_resolution_names.begin(),
                                   device_rules::fixed_resolution_names.end());
    for (int n = 0; has_custom_items() && n < 4; ++n)
        items.push_back(custom_name(n));
    return items;
}

QString custom_setting_problem(const DeviceSettings &settings, int index, const QString &name,
                               const QString &x, const QString &y)
{
    if (name.isEmpty())
        return QStringLiteral("Enter name of setting");
    if (x.isEmpty())
        return QStringLiteral("Enter X for setting");
    if (y.isEmpty())
        return QStringLiteral("Enter Y for setting");
    // Only the upper-cased name is compared, so "4k" meets the fixed "4K" while "1080p" never
    // meets "1080p"; the slot's own item may hold the name.
    const std::string wanted = name.toUpper().toStdString();
    const std::vector<std::string> items = settings.resolution_items();
    const int own = device_rules::fixed_resolution_items + index;
    for (int i = 0; i < int(items.size()); ++i) {
        if (items[std::size_t(i)] == wanted) {
            if (i != own)
                return QStringLiteral("This custom name already exists");
            break;
        }
    }
    // A text that is no number counts as 0.
    if (!device_rules::speed_in_range(x.toInt()) || !device_rules::speed_in_range(y.toInt()))
        return QStringLiteral("Mouse Speed Range is between %1-%2")
            .arg(device_rules::speed_min)
            .arg(device_rules::speed_max);
    return {};
}

std::string DeviceSettings::custom_name(int n) const
{
    const std::string &slot = slot_texts.at(std::size_t(n));
    if (slot.size() < device_rules::slot_name_offset)
        return {};
    return custom_item_name(slot, device_rules::slot_name_offset);
}

bool DeviceSettings::has_custom_items() const
{
    return std::all_of(slot_texts.begin(), slot_texts.end(), [](const std::string &slot) {
        return slot.size() >= device_rules::slot_name_offset;
    });
}

int DeviceSettings::resolution_item_count() const
{
    return has_custom_items() ? device_rules::all_resolution_items
                              : device_rules::fixed_resolution_items;
}

namespace {

// A list shows the number it was given when it has that item, and none otherwise.
int shown_number(int number, int items)
{
    return number >= 1 && number <= items ? number : 0;
}

} // namespace

std::string DeviceSettings::km_control_command() const
{
    return append_number("//c", shown_number(km_control, device_rules::channel_count));
}

std::string DeviceSettings::usb_control_command() const
{
    return append_number("//u", shown_number(usb_control, device_rules::channel_count));
}

std::string DeviceSettings::port_limit_command() const
{
    // The list's items are 2, 3 and 4 ports; with none selected the command counts 1.
    return append_number("//D", port_limit >= 2 && port_limit <= 4 ? port_limit : 1);
}

std::string DeviceSettings::mouse_mode_command() const
{
    return relative_mouse ? "//km" : "//ks";
}

std::string DeviceSettings::cursor_rolling_command() const
{
    return cursor_rolling ? "//o1" : "//o0";
}

std::string DeviceSettings::buzzer_command() const
{
    return buzzer ? "//B1" : "//B0";
}

std::string DeviceSettings::resolution_command(int channel) const
{
    const int number =
        shown_number(resolutions.at(std::size_t(channel - 1)), resolution_item_count());
    return resolution_command_text(char('0' + channel), number - 1);
}

std::string DeviceSettings::custom_slot_command(int n) const
{
    if (n < 1 || n > 4 ||
        std::all_of(slot_texts.begin(), slot_texts.end(),
                    [](const std::string &slot) { return slot.empty(); }))
        return {};
    const std::string &slot = slot_texts[std::size_t(n - 1)];
    const std::string name = has_custom_items() ? custom_name(n - 1) : std::string();
    return stored_custom_setting_command(n, slot.empty() ? "0" : slot, name);
}

std::string DeviceSettings::layout_command() const
{
    std::string command = "//";
    for (int channel = 1; channel <= device_rules::channel_count; ++channel) {
        const auto [row, column] = layout[std::size_t(channel - 1)];
        command += topology_fragment_code(channel, row, column);
    }
    return command;
}

bool DeviceSettings::operator==(const DeviceSettings &o) const
{
    const auto fields = [](const DeviceSettings &s) {
        return std::tie(s.km_control, s.usb_control, s.port_limit, s.relative_mouse,
                        s.cursor_rolling, s.buzzer, s.hotkey, s.slot_texts, s.resolutions,
                        s.layout);
    };
    return fields(*this) == fields(o);
}

namespace {

// A keyed value as the reply lookups read it: "0" when absent or empty.
std::string find_value(const std::string &key, const std::string &text)
{
    const std::string value = value_after_key(key, text);
    return value.empty() ? "0" : value;
}

// A number a list selects: its item number, or 0 when the list has no such item. A text
// that is no number selects nothing and is logged, as a list would take it.
int list_number(const std::string &text, int items, int unchanged)
{
    try {
        return shown_number(std::max(std::stoi(text), 0), items);
    } catch (const std::exception &e) {
        write_log_line(e.what());
        return unchanged;
    }
}

void parse_status(const std::string &text, DeviceSettings &s)
{
    if (text.empty())
        return;
    s.hotkey = find_value("Current Hotkey Trigger: ", text);
    const std::string km = find_value("Current KM Control: ", text);
    if (km != "0")
        s.km_control = list_number(km, device_rules::channel_count, s.km_control);
    const std::string usb = find_value("Current USB Control ", text);
    if (usb != "0")
        s.usb_control = list_number(usb, device_rules::channel_count, s.usb_control);
}

// Throws when the reply cannot be read whole.
void parse_settings(const std::string &text, DeviceSettings &s)
{
    if (text.empty())
        return;
    const int limit = std::max(std::stoi(find_value("KM Port Limit: ", text)), 0);
    s.port_limit = limit >= 2 && limit <= 4 ? limit : 0;
    s.cursor_rolling = find_value("KM Cursor Rolling: ", text) == "Enabled";
    s.relative_mouse = find_value("KM tracking mode: ", text) == "Relative Mouse Mode";
    std::array<std::string, 4> slot_texts;
    for (int n = 1; n <= 4; ++n) {
        slot_texts[std::size_t(n - 1)] = find_value('C' + std::to_string(n) + '\t', text);
        if (slot_texts[std::size_t(n - 1)].size() < device_rules::slot_name_offset)
            throw std::out_of_range("custom slot " + std::to_string(n));
    }
    s.slot_texts = slot_texts;
    const std::vector<std::string> selections = resolution_selections(text);
    for (std::size_t k = 0; k < selections.size(); ++k)
        s.resolutions[k] =
            list_number(selections[k], device_rules::all_resolution_items, s.resolutions[k]);
    s.buzzer = find_value("Buzzer: ", text) == "on";
}

void parse_layout(const std::string &text, DeviceSettings &s)
{
    if (text.empty())
        return; // nothing to show yet
    const ChannelLayout layout = layout_positions(text);
    if (is_showable_layout(layout))
        s.layout = layout;
}

} // namespace

std::optional<DeviceSettings> parse_device_replies(const DeviceReplies &replies,
                                                   const DeviceSettings &before)
{
    DeviceSettings s = before;
    try {
        parse_status(replies.status, s);
        parse_settings(replies.settings, s);
        parse_layout(replies.layout, s);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return s;
}

std::optional<DeviceSettings> parse_channel_report(const std::string &text,
                                                   const DeviceSettings &before)
{
    DeviceSettings s = before;
    bool reported = false;
    const auto take = [&](const std::string &value, int &channel) {
        if (value == "0")
            return;
        channel = list_number(value, device_rules::channel_count, channel);
        reported = true;
    };
    // A text holding "**CE" also holds "**C", but reports no channel change.
    if (text.find("**CE") == std::string::npos) {
        take(find_value("**C", text), s.km_control);
        take(find_value("Current KM Control: ", text), s.km_control);
    }
    take(find_value("**U", text), s.usb_control);
    take(find_value("Current USB Control: ", text), s.usb_control);
    const std::string both = find_value("**M", text);
    take(both, s.usb_control);
    take(both, s.km_control);
    if (!reported)
        return std::nullopt;
    return s;
}
