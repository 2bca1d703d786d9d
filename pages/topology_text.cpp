#include "pages/topology_text.h"

#include <array>

const QBrush &channel_brush(int channel)
{
    static const std::array<QBrush, 4> brushes{QBrush(Qt::yellow), QBrush(Qt::green),
                                               QBrush(Qt::blue), QBrush(Qt::red)};
    return brushes.at(static_cast<std::size_t>(channel - 1));
}

const QBrush &inactive_brush()
{
    static const QBrush grey(Qt::gray);
    return grey;
}
