#pragma once

#include <QBrush>
#include <QString>

// One channel cell of the 4 x 4 display layout grid.
struct LayoutCell
{
    int row = -1;
    int column = -1;
    QString text;
    QBrush brush;
};
