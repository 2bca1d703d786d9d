#pragma once

#include "app/layout_cell.h"
#include "device/layout_code.h"

#include <QBrush>
#include <QString>

// The channel colours of the layout grid and the layout of its cells.

// The shared brushes: channel 1 to 4 in yellow, green, blue and red; grey for an inactive one.
const QBrush &channel_brush(int channel);
const QBrush &inactive_brush();

// The channel (1 to 4) a cell is encoded under: its colour, or for a grey cell its label.
// 0 when neither names a channel.
int channel_of_cell(const LayoutCell &cell);

// Two-digit number of a grid position: row * 4 + column + 1, "0" in front below 10.
QString cell_number_text(const LayoutCell &cell);

// "FF0" + channel digit + "B" + cell number.
QString topology_fragment(int channel, const LayoutCell &cell);
