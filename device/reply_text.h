// Text helpers of reply parsing and reception that need no widgets: the replies' keys, the
// keyed-value lookup, the resolution codes, the received piece and the text of a network
// cycle.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <string>
#include <vector>

// The keys of the device's replies to "//rl" (settings), "//??" (status) and "//BP" (layout).
namespace reply_key {
constexpr const char *settings_marker = "//RL";
constexpr const char *port_limit = "KM Port Limit: ";
constexpr const char *cursor_rolling = "KM Cursor Rolling: ";
constexpr const char *mouse_mode = "KM tracking mode: ";
constexpr std::array<const char *, 4> custom_slots = {"C1\t", "C2\t", "C3\t", "C4\t"};
constexpr const char *resolutions = "Channels resolution:";
constexpr const char *buzzer = "Buzzer: ";
constexpr const char *hotkey = "Current Hotkey Trigger: ";
// The device also sends it on its own when the channel changes.
constexpr const char *km_control = "Current KM Control: ";
// Without the colon of the change report "Current USB Control: ".
constexpr const char *usb_control = "Current USB Control ";
constexpr const char *layout = "//FF";
} // namespace reply_key

// True when text holds key.
bool carries_key(const std::string &text, const char *key);

// The value after the first occurrence of key in text, up to the end of its line; empty when
// the key does not occur. A line ends at a line feed, and one carriage return before it (or
// at the end of the text) belongs to the line end: no value the device sends ends in one.
std::string value_after_key(const std::string &key, const std::string &text);

// The combo-box numbers (index + 1, as text) that the "Channels resolution:" entry of a
// settings reply selects, in channel order, at most four. Throws std::out_of_range when the
// entry is missing or nothing follows it.
std::vector<std::string> resolution_selections(const std::string &settings_text);

// Received bytes as text: cut at the first zero byte, decoded as UTF-8.
QString piece_from_bytes(const QByteArray &bytes);

// True when text carries a key that only the settings reply carries.
bool carries_settings_reply(const std::string &text);

// The text of one query cycle over the network: its datagrams in the order they came. A
// reply may come in a datagram of its own, share one with the others, or be split over
// several; the cycle is read from the whole text, as the serial line's is.
class NetworkReplies
{
public:
    void add(const std::string &datagram);
    void clear();
    bool empty() const { return all.empty(); }
    const std::string &text() const { return all; }

    // Every line of the settings reply has come, each with its line end.
    bool settings_complete() const;
    // The layout reply's line has come, with its line end.
    bool layout_complete() const;
    // Every line of all three replies has come.
    bool complete() const;

private:
    std::string all;
};
