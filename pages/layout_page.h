// The layout page: the 4 x 4 display layout grid, the channels' cells drawn with the active
// ports' colours, drag and drop and the keyboard's moves, and Submit, which asks the session to
// store the layout.
#pragma once

#include "device/device_rules.h"
#include "device/device_settings.h"
#include "device/layout_code.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class DeviceSession;

namespace Ui {
class Layout_Page;
}

class LayoutPage : public QWidget
{
    Q_OBJECT

public:
    LayoutPage(DeviceSession &session, QWidget *parent);
    ~LayoutPage() override;

    // Draws the layout and the ports reported; over a drag not submitted only when they
    // changed since last shown.
    void show_settings(const DeviceSettings &settings);
    // An update shows what the device gave, also over a drag not submitted.
    void show_update(const DeviceSettings &settings);
    // Colours the grid for the active ports chosen (2 to 4).
    void show_active_ports(int ports);
    // Submit.
    void enable_device_actions(bool enabled);
    // The cells of a hidden page are hidden from screen readers too.
    void show_grid_rows(bool shown);
    // The layout the grid shows, a drag not submitted included; none while it shows only the
    // start-up's, before the device reported one.
    std::optional<ChannelLayout> shown_layout() const;

private slots:
    void on_pushButtonSubmit_clicked();
    void on_tableWidget_cellChanged(int row, int column);
    void on_tableWidget_cellPressed(int row, int column);

private:
    void init_layout_grid();
    // Draws grid_channels with the active ports' colours; the cells' changes are not a drag.
    void draw_grid();
    // The channel (1 to 4) drawn in the cell; 0 for an empty one.
    int channel_in_cell(int row, int column) const;
    // Takes where a drag left the channels' labels; false, keeping grid_channels, when a
    // channel's label is gone (dropped onto another channel).
    bool take_moved_channels();
    void select_grid_cell(int row, int column);
    void deselect_grid_cell(int row, int column);
    void enable_cell_drag();
    void disable_cell_drag();
    void move_grid_cell(int row, int column, int to_row, int to_column);

    DeviceSession &session;
    std::unique_ptr<Ui::Layout_Page> ui;
    // Each channel's cell as drawn, which a drag changes until Submit sends it, and the active
    // ports it is coloured by. Before the device reports a layout the channels stand in the
    // first row.
    ChannelLayout grid_channels{{{0, 0}, {0, 1}, {0, 2}, {0, 3}}};
    int grid_active_ports = device_rules::channel_count;
    // The grid shows a drag, not the layout last reported.
    bool grid_moved = false;
    // The layout and ports last reported, drawn over a drag only when they change.
    std::optional<std::pair<std::optional<ChannelLayout>, int>> grid_reported;
    // Set while the program itself changes the cells: the table's change signals are not a drag.
    bool grid_busy = false;
    qint32 cell_change_count = 0;
};
