#pragma once

#include <QObject>

class QTableWidget;

// Asks to move the layout grid's current cell with Ctrl and an arrow key, for those who
// cannot drag with the mouse; makes the grid a single Tab stop.
class GridKeyboardMover : public QObject
{
    Q_OBJECT

public:
    explicit GridKeyboardMover(QTableWidget *table);

signals:
    // A channel cell is to move one step, as a drag from (row, column) would move it.
    void move_requested(int row, int column, int to_row, int to_column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *table;
};
