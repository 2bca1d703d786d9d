#include "pages/grid_speech.h"

#include "forms/screen_reader_notice.h"

#include <QEvent>
#include <QTableWidget>

namespace {
QString channel_of(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    // The inactive mark is a second line of the cell's text.
    return item ? item->text().replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed() : QString();
}
} // namespace

GridSpeech::GridSpeech(QTableWidget *table) : QObject(table), table(table)
{
    table->installEventFilter(this);
    connect(table, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (!moving && row >= 0 && column >= 0 && this->table->hasFocus())
            announce(cell_text(this->table, row, column));
    });
}

QString GridSpeech::cell_text(const QTableWidget *table, int row, int column)
{
    QString content = channel_of(table, row, column);
    if (content.isEmpty())
        content = QStringLiteral("empty");
    return QStringLiteral("Row %1, column %2: %3").arg(row + 1).arg(column + 1).arg(content);
}

void GridSpeech::before_move(int row, int column, int, int)
{
    moving = true;
    moving_text = channel_of(table, row, column);
}

void GridSpeech::after_move(int row, int column, int to_row, int to_column)
{
    moving = false;
    if (moving_text.isEmpty())
        return;
    if (channel_of(table, to_row, to_column) == moving_text)
        announce(QStringLiteral("%1 moved to row %2, column %3")
                     .arg(moving_text)
                     .arg(to_row + 1)
                     .arg(to_column + 1));
    else
        announce(QStringLiteral("%1 cannot move there; it stays at row %2, column %3")
                     .arg(moving_text)
                     .arg(row + 1)
                     .arg(column + 1));
}

bool GridSpeech::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table && event->type() == QEvent::FocusIn && table->currentRow() >= 0)
        announce(cell_text(table, table->currentRow(), table->currentColumn()));
    return false;
}

void GridSpeech::announce(const QString &text)
{
    announce_to_screen_reader(table->window(), text);
}
