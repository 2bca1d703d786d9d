// The 4 x 4 display layout grid: the layout the session reports, drawn with the active ports'
// colours; drag and drop, and Submit, which asks the session to store the grid's layout.
#include "app/km_configuration_tool.h"

#include "app/scoped_flag.h"
#include "app/topology_text.h"
#include "device/event_log.h"
#include "ui_km_configuration_tool.h"

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <exception>

namespace {
const QString inactive_mark = QStringLiteral("\nINACTIVE");

// Labels are "Channel 1" to "Channel 4": the mark never belongs to them.
constexpr std::size_t label_bytes = 9;
} // namespace

void KM_Configuration_Tool_Quorin::set_grid_cell(int row, int column, const QString &text,
                                                 const QBrush &brush)
{
    // QTableWidget ignores an item for a cell it does not have, and would leak it.
    if (!is_inside_grid({row, column}))
        return;
    auto *item = new QTableWidgetItem;
    ui->tableWidget->setItem(row, column, item);
    item->setBackground(brush);
    item->setText(text);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    item->setFont(QFont(QStringLiteral("Arial"), 18, QFont::Bold));
}

void KM_Configuration_Tool_Quorin::init_layout_grid()
{
    const ScopedFlag busy(grid_busy, true, false);
    for (int channel = 1; channel <= 4; ++channel)
        add_layout_cell(0, channel - 1, QStringLiteral("Channel %1").arg(channel),
                        channel_brush(channel));
}

void KM_Configuration_Tool_Quorin::add_layout_cell(int row, int column, const QString &text,
                                                   const QBrush &brush)
{
    layout_cells.append(LayoutCell{row, column, text, brush});
    set_grid_cell(row, column, text, brush);
}

void KM_Configuration_Tool_Quorin::place_channels(const ChannelLayout &positions)
{
    // A channel the grid cannot show would leave the cells and the table disagreeing, so an
    // out-of-range position, or two channels in one cell, keeps the whole previous layout.
    if (!is_showable_layout(positions))
        return;
    const ScopedFlag busy(grid_busy, true, false);
    ui->tableWidget->clearContents();
    layout_cells.clear();
    for (int channel = 1; channel <= 4; ++channel) {
        const auto [row, column] = positions[static_cast<std::size_t>(channel - 1)];
        add_layout_cell(row, column, QStringLiteral("Channel %1").arg(channel),
                        channel_brush(channel));
    }
    apply_active_ports(ui->comboBox_Select_active_port->currentIndex());
}

void KM_Configuration_Tool_Quorin::apply_active_ports(int index)
{
    const ScopedFlag busy(grid_busy, true, false);
    if (layout_cells.isEmpty())
        return;
    // With the four labels sorted, position k holds channel k + 1.
    std::stable_sort(layout_cells.begin(), layout_cells.end(),
                     [](const LayoutCell &a, const LayoutCell &b) { return a.text < b.text; });
    const int count = std::max(index + 2, 0);
    for (int k = 0; k < std::min(count, int(layout_cells.size())); ++k) {
        if (layout_cells[k].text == QLatin1String("Channel 3"))
            set_cell_colour(k, channel_brush(3));
        else if (layout_cells[k].text == QLatin1String("Channel 4"))
            set_cell_colour(k, channel_brush(4));
    }
    for (int k = count; k < layout_cells.size(); ++k) {
        LayoutCell &cell = layout_cells[k];
        // Only an active channel 3 or 4 is greyed, so the mark is never added twice.
        if (cell.brush != channel_brush(3) && cell.brush != channel_brush(4))
            continue;
        cell.brush = inactive_brush();
        if (QTableWidgetItem *item = ui->tableWidget->item(cell.row, cell.column)) {
            item->setBackground(inactive_brush());
            item->setText(item->text() + inactive_mark);
        }
    }
}

void KM_Configuration_Tool_Quorin::set_cell_colour(int i, const QBrush &brush)
{
    if (i < 0 || i >= layout_cells.size())
        return;
    LayoutCell &cell = layout_cells[i];
    QTableWidgetItem *item = ui->tableWidget->item(cell.row, cell.column);
    if (item)
        item->setBackground(brush);
    cell.brush = brush;
    if (item) {
        QString text = item->text();
        item->setText(text.remove(inactive_mark));
    }
}

void KM_Configuration_Tool_Quorin::redraw_grid()
{
    if (grid_busy)
        return;
    const ScopedFlag busy(grid_busy, true);
    ui->tableWidget->clearContents();
    for (const LayoutCell &cell : std::as_const(layout_cells)) {
        const QString text = cell.brush == inactive_brush() ? cell.text + inactive_mark : cell.text;
        set_grid_cell(cell.row, cell.column, text, cell.brush);
    }
}

void KM_Configuration_Tool_Quorin::scan_grid()
{
    scanned_cells.clear();
    try {
        for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
            for (int column = 0; column < ui->tableWidget->columnCount(); ++column) {
                const QTableWidgetItem *item = ui->tableWidget->item(row, column);
                if (!item)
                    continue;
                const std::string label = item->text().toStdString().substr(0, label_bytes);
                scanned_cells.append(
                    LayoutCell{row, column, QString::fromStdString(label), item->background()});
            }
        }
    } catch (const std::exception &e) {
        write_log_line(e.what());
        write_log_line("Topology setting error");
    }
}

void KM_Configuration_Tool_Quorin::select_grid_cell(int row, int column)
{
    ui->tableWidget->selectionModel()->select(ui->tableWidget->model()->index(row, column),
                                              QItemSelectionModel::Select);
}

void KM_Configuration_Tool_Quorin::deselect_grid_cell(int row, int column)
{
    ui->tableWidget->selectionModel()->select(ui->tableWidget->model()->index(row, column),
                                              QItemSelectionModel::Deselect);
}

void KM_Configuration_Tool_Quorin::enable_cell_drag()
{
    ui->tableWidget->setDragEnabled(true);
    ui->tableWidget->setDragDropMode(QAbstractItemView::InternalMove);
    ui->tableWidget->verticalHeader()->setSectionsMovable(true);
}

void KM_Configuration_Tool_Quorin::disable_cell_drag()
{
    ui->tableWidget->setDragEnabled(false);
    ui->tableWidget->setDragDropMode(QAbstractItemView::NoDragDrop);
    ui->tableWidget->verticalHeader()->setSectionsMovable(false);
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
    scan_grid();
    // A drop onto another channel replaced it, leaving three cells: the redraw undoes it.
    if (scanned_cells.size() == 4) {
        layout_cells = std::move(scanned_cells);
        scanned_cells.clear();
    }
    redraw_grid();
    cell_change_count = 0;
}

// The keyboard's drag: the same outcome as a drop of the cell onto the target, where a drop
// onto another channel is undone.
void KM_Configuration_Tool_Quorin::move_grid_cell(int row, int column, int to_row, int to_column)
{
    QTableWidget *table = ui->tableWidget;
    if (grid_busy || !table->item(row, column))
        return;
    grid_busy = true;
    QTableWidgetItem *item = table->takeItem(row, column);
    table->setItem(to_row, to_column, item);
    grid_busy = false;
    cell_change_count = 0;
    scan_grid();
    const bool taken = scanned_cells.size() == 4;
    if (taken) {
        layout_cells = std::move(scanned_cells);
        scanned_cells.clear();
    }
    redraw_grid();
    table->setCurrentCell(taken ? to_row : row, taken ? to_column : column);
}

// A table's cells report themselves showing whenever they lie inside the table's rectangle,
// hidden page or not; hidden rows do not.
void KM_Configuration_Tool_Quorin::show_grid_rows(bool shown)
{
    QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row)
        table->setRowHidden(row, !shown);
}

void KM_Configuration_Tool_Quorin::on_tableWidget_cellPressed(int row, int column)
{
    QTableWidget *table = ui->tableWidget;
    const QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        deselect_grid_cell(row, column);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        disable_cell_drag();
        return;
    }
    const QColor colour = item->background().color();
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

std::optional<ChannelLayout> KM_Configuration_Tool_Quorin::grid_layout() const
{
    ChannelLayout layout;
    std::array<bool, 4> placed{};
    for (const LayoutCell &cell : std::as_const(layout_cells)) {
        for (int channel = 1; channel <= 4; ++channel) {
            if (cell.text == QStringLiteral("Channel %1").arg(channel)) {
                layout[std::size_t(channel - 1)] = {cell.row, cell.column};
                placed[std::size_t(channel - 1)] = true;
            }
        }
    }
    if (std::find(placed.begin(), placed.end(), false) != placed.end())
        return std::nullopt;
    return layout;
}

void KM_Configuration_Tool_Quorin::on_pushButtonSubmit_clicked()
{
    // The grid always holds the four channels: a drop onto another channel is undone.
    if (const std::optional<ChannelLayout> layout = grid_layout())
        device_session.submit_layout(*layout);
}
