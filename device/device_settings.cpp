#include "device/device_settings.h"

#include "device/device_commands.h"
#include "device/mouse_text.h"
#include "device/reply_text.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <tuple>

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
    return ::km_control_command(km_control);
}

std::string DeviceSettings::usb_control_command() const
{
    return ::usb_control_command(usb_control);
}

std::string DeviceSettings::port_limit_command() const
{
    return ::port_limit_command(port_limit);
}

namespace {

// The command of a known state; none while it is unknown.
std::string toggle_command(Toggle state, std::string (*command)(bool on))
{
    return state == Toggle::unknown ? std::string() : command(state == Toggle::on);
}

} // namespace

std::string DeviceSettings::mouse_mode_command() const
{
    return toggle_command(relative_mouse, ::mouse_mode_command);
}

std::string DeviceSettings::cursor_rolling_command() const
{
    return toggle_command(cursor_rolling, ::cursor_rolling_command);
}

std::string DeviceSettings::buzzer_command() const
{
    return toggle_command(buzzer, ::buzzer_command);
}

std::string DeviceSettings::resolution_command(int channel) const
{
    // Only an item the list holds: the custom ones while all four slots are named.
    return ::resolution_command(
        channel, shown_number(resolutions.at(std::size_t(channel - 1)), resolution_item_count()));
}

std::string DeviceSettings::custom_slot_command(int n) const
{
    if (n < 1 || n > 4 || slot_texts[std::size_t(n - 1)].empty())
        return {};
    return ::custom_slot_command(n, slot_texts[std::size_t(n - 1)], custom_name(n - 1));
}

std::string DeviceSettings::layout_command() const
{
    return layout ? ::layout_command(*layout) : std::string();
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

// The value of a key the text carries ("0" when it is empty); nothing when it does not.
std::optional<std::string> given_value(const char *key, const std::string &text)
{
    if (!carries_key(text, key))
        return std::nullopt;
    return find_value(key, text);
}

// A number a list selects: its item number, or 0 when the list has no such item. A text
// that is no number leaves the selection unchanged, and the conversion's complaint is kept
// for the event log.
int list_number(const std::string &text, int items, int unchanged,
                std::vector<std::string> &complaints)
{
    try {
        return shown_number(std::max(std::stoi(text), 0), items);
    } catch (const std::exception &e) {
        complaints.push_back(e.what());
        return unchanged;
    }
}

// A channel the status reply gives; "0" reports none.
void read_channel(const char *key, const std::string &text, int &channel,
                  std::vector<std::string> &complaints)
{
    const std::optional<std::string> value = given_value(key, text);
    if (value && *value != "0")
        channel = list_number(*value, device_rules::channel_count, channel, complaints);
}

void read_status(const std::string &text, RepliesReading &r)
{
    if (text.empty())
        return;
    DeviceSettings &s = r.settings;
    if (const std::optional<std::string> hotkey = given_value(reply_key::hotkey, text))
        s.hotkey = *hotkey;
    read_channel(reply_key::km_control, text, s.km_control, r.complaints);
    read_channel(reply_key::usb_control, text, s.usb_control, r.complaints);
}

// A word compared as a whole; any other word is the first of the two states.
void read_toggle(const char *key, const char *on_word, const std::string &text, Toggle &state)
{
    if (const std::optional<std::string> value = given_value(key, text))
        state = toggle_of(*value == on_word);
}

void read_settings(const std::string &text, RepliesReading &r)
{
    if (text.empty())
        return;
    DeviceSettings &s = r.settings;
    if (const std::optional<std::string> limit = given_value(reply_key::port_limit, text)) {
        try {
            const int n = std::max(std::stoi(*limit), 0);
            s.port_limit =
                n >= device_rules::fewest_ports && n <= device_rules::channel_count ? n : 0;
        } catch (const std::exception &) {
            r.unread.push_back(reply_key::port_limit);
        }
    }
    read_toggle(reply_key::cursor_rolling, "Enabled", text, s.cursor_rolling);
    read_toggle(reply_key::mouse_mode, "Relative Mouse Mode", text, s.relative_mouse);
    // A slot text is read only when it reaches the name: an absent slot reads "0".
    for (std::size_t n = 0; n < reply_key::custom_slots.size(); ++n) {
        const std::string slot = find_value(reply_key::custom_slots[n], text);
        if (slot.size() >= device_rules::slot_name_offset)
            s.slot_texts[n] = slot;
        else
            r.unread.push_back(reply_key::custom_slots[n]);
    }
    try {
        const std::vector<std::string> selections = resolution_selections(text);
        for (std::size_t k = 0; k < selections.size(); ++k)
            s.resolutions[k] = list_number(selections[k], device_rules::all_resolution_items,
                                           s.resolutions[k], r.complaints);
    } catch (const std::out_of_range &) {
        r.unread.push_back(reply_key::resolutions);
    }
    read_toggle(reply_key::buzzer, "on", text, s.buzzer);
}

void read_layout(const std::string &text, RepliesReading &r)
{
    if (text.empty())
        return; // nothing to show yet
    try {
        const ChannelLayout layout = layout_positions(text);
        // A layout the grid cannot show keeps the one before.
        if (is_showable_layout(layout))
            r.settings.layout = layout;
    } catch (const std::out_of_range &) {
        r.unread.push_back(reply_key::layout);
    }
}

} // namespace

DeviceReplies replies_in(const std::string &cycle_text)
{
    const std::string layout = value_after_key(reply_key::layout, cycle_text);
    return {cycle_text, cycle_text, layout.empty() ? "0" : layout};
}

RepliesReading read_device_replies(const DeviceReplies &replies, const DeviceSettings &before)
{
    RepliesReading reading{before, {}, {}};
    read_status(replies.status, reading);
    read_settings(replies.settings, reading);
    read_layout(replies.layout, reading);
    return reading;
}

std::optional<ChannelReport> parse_channel_report(const std::string &text,
                                                  const DeviceSettings &before)
{
    ChannelReport report{before, {}};
    DeviceSettings &s = report.settings;
    bool reported = false;
    const auto take = [&](const std::string &value, int &channel) {
        if (value == "0")
            return;
        channel = list_number(value, device_rules::channel_count, channel, report.complaints);
        reported = true;
    };
    // A text holding "**CE" also holds "**C", but reports no channel change.
    if (carries_key(text, "**CE")) {
        reported = true;
    } else {
        take(find_value("**C", text), s.km_control);
        take(find_value(reply_key::km_control, text), s.km_control);
    }
    take(find_value("**U", text), s.usb_control);
    take(find_value("Current USB Control: ", text), s.usb_control);
    const std::string both = find_value("**M", text);
    take(both, s.usb_control);
    take(both, s.km_control);
    if (!reported)
        return std::nullopt;
    return report;
}
