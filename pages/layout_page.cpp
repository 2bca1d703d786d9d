#include "pages/layout_page.h"

#include "forms/desktop_look.h"
#include "forms/scoped_flag.h"
#include "forms/screen_fit.h"
#include "pages/grid_keyboard.h"
#include "pages/grid_speech.h"
#include "pages/topology_text.h"
#include "session/device_session.h"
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

LayoutPage::LayoutPage(DeviceSession &session, QWidget *parent)
    : QWidget(parent), session(session), ui(std::make_unique<Ui::Layout_Page>())
{
    set_up_form([this] { ui->setupUi(this); });
    QTableWidget *table = ui->tableWidget;
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fit_cell_texts(*table);
    auto *grid_mover = new GridKeyboardMover(table);
    auto *grid_speech = new GridSpeech(table);
    connect(grid_mover, &GridKeyboardMover::move_requested, grid_speech, &GridSpeech::before_move);
    connect(grid_mover, &GridKeyboardMover::move_requested, this, &LayoutPage::move_grid_cell);
    connect(grid_mover, &GridKeyboardMover::move_requested, grid_speech, &GridSpeech::after_move);
    table->setAccessibleDescription(
        QStringLiteral("The arrow keys go from cell to cell; Ctrl with an arrow key moves the "
                       "channel of the current cell one cell that way."));
    init_layout_grid();
    // Entering the grid lands on a cell, which is then spoken.
    table->selectionModel()->setCurrentIndex(table->model()->index(0, 0),
                                             QItemSelectionModel::NoUpdate);
}

LayoutPage::~LayoutPage() = default;

void LayoutPage::show_settings(const DeviceSettings &settings)
{
    const std::pair<std::optional<ChannelLayout>, int> reported{settings.layout,
                                                                settings.port_limit};
    if (grid_reported == reported)
        return;
    grid_reported = reported;
    grid_active_ports = settings.port_limit;
    // A layout the grid cannot show (a channel outside it, two in one cell), or none yet,
    // keeps the previous one.
    if (settings.layout && is_showable_layout(*settings.layout)) {
        grid_channels = *settings.layout;
        grid_moved = false;
    }
    draw_grid();
}

void LayoutPage::show_update(const DeviceSettings &settings)
{
    grid_reported.reset();
    show_settings(settings);
}

std::optional<ChannelLayout> LayoutPage::shown_layout() const
{
    // The grid as shown is what the user means to keep; before any report or drag it shows
    // nothing the device gave.
    if (session.settings().layout || grid_moved)
        return grid_channels;
    return std::nullopt;
}

void LayoutPage::enable_device_actions(bool enabled)
{
    ui->pushButtonSubmit->setEnabled(enabled);
}

void LayoutPage::init_layout_grid()
{
    draw_grid();
}

void LayoutPage::draw_grid()
{
    const ScopedFlag busy(grid_busy, true);
    QTableWidget *table = ui->tableWidget;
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

void LayoutPage::show_active_ports(int ports)
{
    grid_active_ports = ports;
    draw_grid();
}

int LayoutPage::channel_in_cell(int row, int column) const
{
    for (int channel = 1; channel <= 4; ++channel) {
        if (grid_channels[std::size_t(channel - 1)] == std::make_pair(row, column))
            return channel;
    }
    return 0;
}

bool LayoutPage::take_moved_channels()
{
    // Where the table holds each channel's label now; a drop onto another channel replaced
    // it, and the table then holds only three.
    ChannelLayout moved;
    std::array<bool, 4> found{};
    QTableWidget *table = ui->tableWidget;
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

void LayoutPage::select_grid_cell(int row, int column)
{
    ui->tableWidget->selectionModel()->select(ui->tableWidget->model()->index(row, column),
                                              QItemSelectionModel::Select);
}

void LayoutPage::deselect_grid_cell(int row, int column)
{
    ui->tableWidget->selectionModel()->select(ui->tableWidget->model()->index(row, column),
                                              QItemSelectionModel::Deselect);
}

void LayoutPage::enable_cell_drag()
{
    ui->tableWidget->setDragEnabled(true);
    ui->tableWidget->setDragDropMode(QAbstractItemView::InternalMove);
    ui->tableWidget->verticalHeader()->setSectionsMovable(true);
}

void LayoutPage::disable_cell_drag()
{
    ui->tableWidget->setDragEnabled(false);
    ui->tableWidget->setDragDropMode(QAbstractItemView::NoDragDrop);
    ui->tableWidget->verticalHeader()->setSectionsMovable(false);
}

// A drop is reported as two changes, the emptied source first and the filled target second;
// only the second one shows the finished move.
void LayoutPage::on_tableWidget_cellChanged(int row, int column)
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
void LayoutPage::move_grid_cell(int row, int column, int to_row, int to_column)
{
    QTableWidget *table = ui->tableWidget;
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
void LayoutPage::show_grid_rows(bool shown)
{
    QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row)
        table->setRowHidden(row, !shown);
}

void LayoutPage::on_tableWidget_cellPressed(int row, int column)
{
    QTableWidget *table = ui->tableWidget;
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

void LayoutPage::on_pushButtonSubmit_clicked()
{
    session.submit_layout(grid_channels);
}
