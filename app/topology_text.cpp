#include "app/topology_text.h"

#include <algorithm>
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

int channel_of_cell(const LayoutCell &cell)
{
    for (int channel = 1; channel <= 4; ++channel) {
        if (cell.brush == channel_brush(channel))
            return channel;
    }
    if (cell.brush == inactive_brush()) {
        if (cell.text == QLatin1String("Channel 3"))
            return 3;
        if (cell.text == QLatin1String("Channel 4"))
            return 4;
    }
    return 0;
}

QString cell_number_text(const LayoutCell &cell)
{
    return QString::fromStdString(cell_number_code(cell.row, cell.column));
}

QString topology_fragment(int channel, const LayoutCell &cell)
{
    return QString::fromStdString(topology_fragment_code(channel, cell.row, cell.column));
}
