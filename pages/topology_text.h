#pragma once

#include <QBrush>
#include <QString>

// The channel colours of the layout grid.

// The shared brushes: channel 1 to 4 in yellow, green, blue and red; grey for an inactive one.
const QBrush &channel_brush(int channel);
const QBrush &inactive_brush();
