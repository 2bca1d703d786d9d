// Tells screen readers where the layout grid's current cell is and where a channel moved.
#pragma once

#include <QObject>
#include <QString>

class QTableWidget;

class GridSpeech : public QObject
{
    Q_OBJECT

public:
    explicit GridSpeech(QTableWidget *table);

    // "Row 2, column 3: Channel 1", "Row 1, column 1: empty" (rows and columns from 1).
    static QString cell_text(const QTableWidget *table, int row, int column);

    // Around a move asked for with Ctrl and an arrow key: the cell changes of the move itself
    // are not spoken; afterwards the channel's new cell is, or that it stayed.
    void before_move(int row, int column, int to_row, int to_column);
    void after_move(int row, int column, int to_row, int to_column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void announce(const QString &text);

    QTableWidget *table;
    QString moving_text;
    bool moving = false;
};
