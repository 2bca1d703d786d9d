// The settings a simulated KM device keeps, and the texts it answers the queries with.
#pragma once

#include <QByteArray>

#include <array>

namespace km_sim {

struct CustomSlot
{
    int x = 0;
    int y = 0;
    QByteArray name;
};

struct DeviceState
{
    int port_limit = 4;
    bool cursor_rolling = false;
    bool relative_mouse = false;
    std::array<CustomSlot, 4> custom{};
    // Per channel, numbered like the resolution command: 1..9 fixed entries, 10..13 slots C1..C4.
    std::array<int, 4> resolution{1, 1, 1, 1};
    bool buzzer = true;
    QByteArray hotkey;
    int km_channel = 1;
    int usb_channel = 1;
    // Cell number (1..16, row-major in the 4 x 4 grid) of channels 1..4.
    std::array<int, 4> layout{1, 2, 3, 4};
};

// The state after a factory reset.
DeviceState default_state();

// Replies, with "\n" line ends; the output stage may turn them into "\r\n".
QByteArray settings_reply(const DeviceState &state);
QByteArray status_reply(const DeviceState &state);
QByteArray layout_reply(const DeviceState &state);
QByteArray layout_saved_notice(const DeviceState &state);

// "XXX YYY NAME": three-digit, zero-padded coordinates so that the name starts at position 8.
QByteArray slot_text(const CustomSlot &slot);

// "1".."9" for fixed entries, "C1".."C4" for custom slots.
QByteArray resolution_code(int value);
// Inverse of resolution_code; also takes the command's numbers 10..13. 0 when invalid.
int parse_resolution_code(const QByteArray &code);

// "FF01B01FF02B02FF03B03FF04B04" for the given cells.
QByteArray layout_fragments(const std::array<int, 4> &cells);
// Reads fragments "FF0<channel>B<two-digit cell>" back to back (an optional leading "//" is
// allowed). Channels not mentioned keep their cell. False, with cells untouched, when the text is
// not made of valid fragments only.
bool parse_layout_fragments(const QByteArray &text, std::array<int, 4> *cells);

// Decimal integer made of digits only (no sign, no blanks), within [min, max]; else false.
bool parse_int(const QByteArray &text, int min, int max, int *value);

} // namespace km_sim
