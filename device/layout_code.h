#pragma once

#include <array>
#include <string>
#include <utility>

// The display layout as the device encodes it: cells numbered row by row from 01 to 16, one
// fragment "FF0<channel>B<cell>" per channel; and the rule every layout obeys.

constexpr int grid_size = 4;

using GridCell = std::pair<int, int>; // row, column
using ChannelLayout = std::array<GridCell, 4>;

bool is_inside_grid(std::pair<int, int> position);

// True when the grid can show the four channels at these positions: each inside the grid and
// in a cell of its own.
bool is_showable_layout(const std::array<std::pair<int, int>, 4> &positions);

// Two-digit number of a grid position: row * 4 + column + 1, "0" in front below 10.
std::string cell_number_code(int row, int column);

// "FF0" + channel digit + "B" + cell number.
std::string topology_fragment_code(int channel, int row, int column);

// (row, column) of a cell number text. A text without a number is reported on standard output
// and gives (-1, -1); numbers outside 1..16 give positions outside the grid.
std::pair<int, int> cell_from_number_text(const std::string &text);

// The two-character cell number that follows key in a layout reply: empty when there is no
// reply yet; throws std::out_of_range when the key is absent or fewer than two characters
// follow it on its line.
std::string layout_code_in(const std::string &layout_reply, const std::string &key);

// The positions of channels 1 to 4 that a layout reply gives ("01B" to "04B"), each read as
// cell_from_number_text reads it; throws as layout_code_in does.
std::array<std::pair<int, int>, 4> layout_positions(const std::string &layout_reply);
