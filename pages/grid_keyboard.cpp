#include "pages/grid_keyboard.h"

#include <QKeyEvent>
#include <QTableWidget>

GridKeyboardMover::GridKeyboardMover(QTableWidget *table) : QObject(table), table(table)
{
    // One Tab stop: the arrow keys move between the cells, Tab and Shift+Tab leave the grid.
    table->setTabKeyNavigation(false);
    table->installEventFilter(this);
}

bool GridKeyboardMover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != table || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    int row_step = 0;
    int column_step = 0;
    switch (key->key()) {
    case Qt::Key_Up:
        row_step = -1;
        break;
    case Qt::Key_Down:
        row_step = 1;
        break;
    case Qt::Key_Left:
        column_step = -1;
        break;
    case Qt::Key_Right:
        column_step = 1;
        break;
    default:
        return false;
    }
    const int row = table->currentRow();
    const int column = table->currentColumn();
    const int to_row = row + row_step;
    const int to_column = column + column_step;
    if (row < 0 || column < 0 || !table->item(row, column) || to_row < 0 ||
        to_row >= table->rowCount() || to_column < 0 || to_column >= table->columnCount())
        return true;
    emit move_requested(row, column, to_row, to_column);
    return true;
}
