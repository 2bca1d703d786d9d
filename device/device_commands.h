// The device's configuration commands, each builder beside the reader that recognises its
// text: what the settings value sends and saves, and what a settings file may send, obey one
// grammar. A builder gives an empty text for a value its command cannot carry; a reader
// takes only the texts its builder makes, and gives back what the builder was given.
// Numbers are plain decimal without sign or leading zero, but for the layout's two-digit cells.
#pragma once

#include "device/layout_code.h"

#include <optional>
#include <string>

// "//c<channel>": keyboard and mouse to channel 1 to 4.
std::string km_control_command(int channel);
std::optional<int> read_km_control_command(const std::string &command);

// "//u<channel>": USB to channel 1 to 4.
std::string usb_control_command(int channel);
std::optional<int> read_usb_control_command(const std::string &command);

// "//D<ports>": 2 to 4 active ports.
std::string port_limit_command(int ports);
std::optional<int> read_port_limit_command(const std::string &command);

// "//km" relative mouse mode, "//ks" absolute.
std::string mouse_mode_command(bool relative);
std::optional<bool> read_mouse_mode_command(const std::string &command);

// "//o1" cursor rolling enabled, "//o0" disabled.
std::string cursor_rolling_command(bool enabled);
std::optional<bool> read_cursor_rolling_command(const std::string &command);

// "//B1" buzzer on, "//B0" off.
std::string buzzer_command(bool on);
std::optional<bool> read_buzzer_command(const std::string &command);

// "//CE <channel> <item>": item 1 to 13 of channel's resolution list (channel 1 to 4). Whether
// the list holds a custom item (10 to 13) is the device's, not the command's.
std::string resolution_command(int channel, int item_number);
std::optional<int> read_resolution_command(int channel, const std::string &command);

// "//FF01B<cell>FF02B<cell>FF03B<cell>FF04B<cell>": channels 1 to 4 in four cells of their own
// inside the grid, each cell two digits from 01 to 16.
std::string layout_command(const ChannelLayout &layout);
std::optional<ChannelLayout> read_layout_command(const std::string &command);

// Custom slot n (1 to 4) as the device stores it, "//MM C<n> <x> <y> <name>": X and Y are
// characters 0-2 and 4-6 of the slot text the device reports, name the slot's item in the
// resolution lists; cut to the 49 bytes of the device's buffer, then runs of spaces folded.
std::string custom_slot_command(int n, const std::string &slot_text, const std::string &name);
// The slot text such a command stores (from "XXX YYY" on): X and Y three digits each, whatever
// their value (a slot the device holds unset reads "000 000"; the 1 to 500 of a speed typed on
// the page is not asked of a stored slot); the name the device's own, as the lists show it:
// no blank, no zero byte (a reply ends at one), possibly empty; the whole within the buffer.
std::optional<std::string> read_custom_slot_command(int n, const std::string &command);

// "//MM C<n> <x> <y> <name> " as the page submits slot n, cut to the 99 bytes of the device's
// command buffer.
std::string custom_movement_command(int n, const std::string &x, const std::string &y,
                                    const std::string &name);
