// The device's settings as a value: what its replies report, the commands that set each
// setting, and the rules every setting obeys, each written once here.
#pragma once

#include "device/layout_code.h"

#include <QMetaType>

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace device_rules {

constexpr int channel_count = 4;
// A speed typed for a custom slot; a slot the device reports may hold any three digits.
constexpr int speed_min = 1;
constexpr int speed_max = 500;
// The device stores a custom slot's command in a buffer of this many bytes.
constexpr std::size_t stored_slot_limit = 49;
// Resolution items: nine fixed ones, then one per custom slot while all four are named.
constexpr int fixed_resolution_items = 9;
constexpr int custom_resolution_items = 4;
constexpr int all_resolution_items = fixed_resolution_items + custom_resolution_items;
// Where a custom slot's name starts in the slot text the device reports.
constexpr std::size_t slot_name_offset = 8;

bool speed_in_range(int speed);
// Four channels in four distinct cells inside the grid: is_showable_layout (layout_code.h).

} // namespace device_rules

struct DeviceSettings
{
    // Channel numbers 1 to 4; 0 when the device reported none the lists know.
    int km_control = 0;
    int usb_control = 0;
    int port_limit = 0; // active ports, 2 to 4; 0 unknown
    bool relative_mouse = false;
    bool cursor_rolling = false;
    bool buzzer = false;
    std::string hotkey;
    // The slot texts as reported: "XXX YYY NAME"; empty before the first reply.
    std::array<std::string, 4> slot_texts;
    // Each channel's resolution item number (1 to 13); 0 none.
    std::array<int, 4> resolutions{};
    ChannelLayout layout{{{0, 0}, {0, 1}, {0, 2}, {0, 3}}};

    // The name of slot n (0 to 3) in the resolution lists: its text from the name on, spaces
    // removed; empty when the slot text does not reach a name.
    std::string custom_name(int n) const;
    // The resolution lists hold the four custom items.
    bool has_custom_items() const;
    int resolution_item_count() const;

    // The commands that set each setting, as the program sends and saves them.
    std::string km_control_command() const;
    std::string usb_control_command() const;
    std::string port_limit_command() const;
    std::string mouse_mode_command() const;
    std::string cursor_rolling_command() const;
    std::string buzzer_command() const;
    std::string resolution_command(int channel) const; // channel 1 to 4
    std::string custom_slot_command(int n) const;      // n 1 to 4; empty before a reply
    std::string layout_command() const;

    bool operator==(const DeviceSettings &other) const;
    bool operator!=(const DeviceSettings &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(DeviceSettings)

// The three reply texts of one query cycle.
struct DeviceReplies
{
    std::string settings; // to "//rl"
    std::string status;   // to "//??"
    std::string layout;   // to "//BP"
};

// The settings the replies report, starting from what was known before (a reply leaves
// what it does not carry). Nothing when a reply cannot be read whole (a missing slot, an
// unreadable resolution or layout entry): the cycle is then asked again.
std::optional<DeviceSettings> parse_device_replies(const DeviceReplies &replies,
                                                   const DeviceSettings &before);

// A channel change the device reports on its own ("**C2", "Current KM Control: 2", "**M3"):
// the settings with it applied, or nothing when the text reports none.
std::optional<DeviceSettings> parse_channel_report(const std::string &text,
                                                   const DeviceSettings &before);
