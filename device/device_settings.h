// The device's settings as a value: what its replies report and the commands that set each
// setting (their grammar in device_commands.h, the rules every setting obeys in
// device_rules.h).
#pragma once

#include "device/device_rules.h"
#include "device/layout_code.h"

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A setting of two states, unknown until the device gives it.
enum class Toggle : signed char { unknown, off, on };

constexpr Toggle toggle_of(bool on)
{
    return on ? Toggle::on : Toggle::off;
}

// A setting is unknown until the device gives it: a list then shows no item for it, a label
// nothing, the commands that set it are empty, and a saved file has no entry for it.
//
// Each key of the replies is read on its own, in reply order. A key the replies do not carry,
// or one whose value cannot be read, leaves its setting as it was known before (unknown when
// it never was), and every other key is still read: the device's answer is taken as far as it
// goes, never replaced by a default. A key that is there is read: an empty value reads "0",
// and a word other than the setting's own is its first state (off, absolute mode).
struct DeviceSettings
{
    // Channel numbers 1 to 4; 0 unknown, or a channel the lists do not know.
    int km_control = 0;
    int usb_control = 0;
    int port_limit = 0; // active ports, 2 to 4; 0 unknown, or a count the list does not know
    Toggle relative_mouse = Toggle::unknown;
    Toggle cursor_rolling = Toggle::unknown;
    Toggle buzzer = Toggle::unknown;
    std::string hotkey; // empty unknown
    // The slot texts as reported: "XXX YYY NAME"; each empty while unknown.
    std::array<std::string, 4> slot_texts;
    // Each channel's resolution item number (1 to 13); 0 unknown.
    std::array<int, 4> resolutions{};
    std::optional<ChannelLayout> layout;

    // The name of slot n (0 to 3) in the resolution lists: its text from the name on, spaces
    // removed; empty when the slot text does not reach a name.
    std::string custom_name(int n) const;
    // The resolution lists hold the four custom items.
    bool has_custom_items() const;
    int resolution_item_count() const;
    // The items of each resolution list: the fixed ones, then the custom names.
    std::vector<std::string> resolution_items() const;

    // The commands that set each setting, as the program sends and saves them; each empty
    // while its setting is unknown or holds a value the page's lists do not offer.
    std::string km_control_command() const;
    std::string usb_control_command() const;
    std::string port_limit_command() const;
    std::string mouse_mode_command() const;
    std::string cursor_rolling_command() const;
    std::string buzzer_command() const;
    std::string resolution_command(int channel) const; // channel 1 to 4
    std::string custom_slot_command(int n) const;      // n 1 to 4
    std::string layout_command() const;

    bool operator==(const DeviceSettings &other) const;
    bool operator!=(const DeviceSettings &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(DeviceSettings)

// Why a custom setting typed for slot index (0 to 3) cannot be submitted, in the page's
// words; empty when it can. The name may be the slot's own item already.
QString custom_setting_problem(const DeviceSettings &settings, int index, const QString &name,
                               const QString &x, const QString &y);

// The three reply texts of one query cycle.
struct DeviceReplies
{
    std::string settings; // to "//rl"
    std::string status;   // to "//??"
    std::string layout;   // to "//BP"
};

// The replies of a cycle gathered as one text (the serial line's second of pieces, or a
// network cycle's datagrams): the settings and the status reply are the whole text, the
// layout reply the rest of the line after "//FF" ("0" when there is none).
DeviceReplies replies_in(const std::string &cycle_text);

// What the replies of a cycle gave.
struct RepliesReading
{
    // The settings known before with every value the replies gave; an empty reply text
    // gives nothing.
    DeviceSettings settings;
    // The keys of what the device is relied on to send and the replies did not give: a
    // custom slot, the resolution entry, a port limit that is no number, the layout's codes.
    // The cycle is then asked again.
    std::vector<std::string> unread;
    // What a conversion said of a value that is no number, for the event log.
    std::vector<std::string> complaints;
    bool whole() const { return unread.empty(); }
};

RepliesReading read_device_replies(const DeviceReplies &replies, const DeviceSettings &before);

// A channel change the device reports on its own ("**C2", "Current KM Control: 2", "**M3"):
// the settings with it applied, or nothing when the text reports none. A resolution report
// ("**CE 1 9") changes no channel, and hides the text's "**C" reports, but is a report all
// the same: the settings come back unchanged.
struct ChannelReport
{
    DeviceSettings settings;
    std::vector<std::string> complaints; // as RepliesReading's
};
std::optional<ChannelReport> parse_channel_report(const std::string &text,
                                                  const DeviceSettings &before);
