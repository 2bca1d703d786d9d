// The 4 x 4 display layout grid: the channels' cells drawn with the active ports' colours, drag
// and drop and the keyboard's moves, and Submit, which asks the session to store the layout.
#include "app/km_configuration_tool.h"

#include "app/scoped_flag.h"
#include "app/topology_text.h"
#include "ui_layout_page.h"

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidget>

#include <array>

namespace {

const QString inactive_mark = QStringLiteral("\nINACTIVE");

QString channel_label(int channel)
{
    return QStringLiteral("Channel %1").arg(channel);
}

} // namespace

void KM_Configuration_Tool_Quorin::init_layout_grid()
{
    draw_grid();
}

void KM_Configuration_Tool_Quorin::draw_grid()
{
    if (!layout_ui)
        return;
    const ScopedFlag busy(grid_busy, true);
    QTableWidget *table = layout_ui->tableWidget;
    table->clearContents();
    for (int channel = 1; channel <= 4; ++channel) {
        const auto [row, column] = grid_channels[std::size_t(channel - 1)];
        const bool active = device_rules::channel_active(channel, grid_active_ports);
        auto *item = new QTableWidgetItem;
        table->setItem(row, column, item);
        item->setBackground(active ? channel_brush(channel) : inactive_brush());
        item->setText(active ? channel_label(channel) : channel_label(channel) + inactive_mark);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        item->setFont(QFont(QStringLiteral("Arial"), 18, QFont::Bold));
    }
}

void KM_Configuration_Tool_Quorin::apply_active_ports(int index)
{
    grid_active_ports = index + 2;
    draw_grid();
}

int KM_Configuration_Tool_Quorin::channel_in_cell(int row, int column) const
{
    for (int channel = 1; channel <= 4; ++channel) {
        if (grid_channels[std::size_t(channel - 1)] == std::make_pair(row, column))
            return channel;
    }
    return 0;
}

bool KM_Configuration_Tool_Quorin::take_moved_channels()
{
    // Where the table holds each channel's label now; a drop onto another channel replaced
    // it, and the table then holds only three.
    ChannelLayout moved;
    std::array<bool, 4> found{};
    QTableWidget *table = layout_ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            for (int channel = 1; item && channel <= 4; ++channel) {
                const QString label = channel_label(channel);
                if (item->text() == label || item->text() == label + inactive_mark) {
                    moved[std::size_t(channel - 1)] = {row, column};
                    found[std::size_t(channel - 1)] = true;
                }
            }
        }
    }
    const bool whole = found == std::array<bool, 4>{true, true, true, true};
    if (whole && moved != grid_channels) {
        grid_channels = moved;
        grid_moved = true;
    }
    return whole;
}

void KM_Configuration_Tool_Quorin::select_grid_cell(int row, int column)
{
    layout_ui->tableWidget->selectionModel()->select(
        layout_ui->tableWidget->model()->index(row, column), QItemSelectionModel::Select);
}

void KM_Configuration_Tool_Quorin::deselect_grid_cell(int row, int column)
{
    layout_ui->tableWidget->selectionModel()->select(
        layout_ui->tableWidget->model()->index(row, column), QItemSelectionModel::Deselect);
}

void KM_Configuration_Tool_Quorin::enable_cell_drag()
{
    layout_ui->tableWidget->setDragEnabled(true);
    layout_ui->tableWidget->setDragDropMode(QAbstractItemView::InternalMove);
    layout_ui->tableWidget->verticalHeader()->setSectionsMovable(true);
}

void KM_Configuration_Tool_Quorin::disable_cell_drag()
{
    layout_ui->tableWidget->setDragEnabled(false);
    layout_ui->tableWidget->setDragDropMode(QAbstractItemView::NoDragDrop);
    layout_ui->tableWidget->verticalHeader()->setSectionsMovable(false);
}

// A drop is reported as two changes, the emptied source first and the filled target second;
// only the second one shows the finished move.
void KM_Configuration_Tool_Quorin::on_tableWidget_cellChanged(int row, int column)
{
    if (grid_busy)
        return;
    if (++cell_change_count == 1)
        return;
    deselect_grid_cell(row, column);
    // A drop onto another channel is undone by the redraw.
    take_moved_channels();
    draw_grid();
    cell_change_count = 0;
}

// The keyboard's drag: the same outcome as a drop of the cell onto the target, where a drop
// onto another channel is undone.
void KM_Configuration_Tool_Quorin::move_grid_cell(int row, int column, int to_row, int to_column)
{
    QTableWidget *table = layout_ui->tableWidget;
    if (grid_busy || !table->item(row, column))
        return;
    {
        const ScopedFlag busy(grid_busy, true);
        QTableWidgetItem *item = table->takeItem(row, column);
        table->setItem(to_row, to_column, item);
    }
    cell_change_count = 0;
    const bool taken = take_moved_channels();
    draw_grid();
    table->setCurrentCell(taken ? to_row : row, taken ? to_column : column);
}

// A table's cells report themselves showing whenever they lie inside the table's rectangle,
// hidden page or not; hidden rows do not.
void KM_Configuration_Tool_Quorin::show_grid_rows(bool shown)
{
    if (!layout_ui)
        return;
    QTableWidget *table = layout_ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row)
        table->setRowHidden(row, !shown);
}

void KM_Configuration_Tool_Quorin::on_tableWidget_cellPressed(int row, int column)
{
    QTableWidget *table = layout_ui->tableWidget;
    const int channel = channel_in_cell(row, column);
    if (channel == 0) {
        deselect_grid_cell(row, column);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        disable_cell_drag();
        return;
    }
    const QColor colour =
        (device_rules::channel_active(channel, grid_active_ports) ? channel_brush(channel)
                                                                  : inactive_brush())
            .color();
    table->setStyleSheet(
        QStringLiteral("QTableWidget::item:selected { background-color: rgba(%1, %2, %3, %4); "
                       "border: 5px solid black;} QTableWidget {background-color: rgb(109, 109, "
                       "105); gridline-color: rgb(159, 159, 159);}")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue())
            .arg(128));
    select_grid_cell(row, column);
    enable_cell_drag();
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void KM_Configuration_Tool_Quorin::on_pushButtonSubmit_clicked()
{
    device_session.submit_layout(grid_channels);
}
