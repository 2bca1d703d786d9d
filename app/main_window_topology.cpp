// Topology commands: the layout as a device command and back from the layout reply.
#include "app/km_configuration_tool.h"

#include "app/messages.h"
#include "app/scoped_flag.h"
#include "app/topology_text.h"
#include "app/wire_format.h"
#include "ui_km_configuration_tool.h"

#include <algorithm>
#include <array>
#include <exception>

QString KM_Configuration_Tool_Quorin::topology_command()
{
    for (QString &text : channel_topology_text)
        text.clear();
    for (const LayoutCell &cell : std::as_const(layout_cells)) {
        const int channel = channel_of_cell(cell);
        if (channel != 0)
            channel_topology_text[static_cast<std::size_t>(channel - 1)] +=
                topology_fragment(channel, cell);
    }
    QString command = QStringLiteral("//");
    for (const QString &text : channel_topology_text)
        command += text;
    return command;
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

void KM_Configuration_Tool_Quorin::update_layout_from_reply()
{
    // Every code is read before the grid changes, so a truncated reply changes nothing.
    const std::array<std::pair<int, int>, 4> positions = layout_positions(layout_reply_text);
    place_channels(positions[0], positions[1], positions[2], positions[3]);
}

void KM_Configuration_Tool_Quorin::on_pushButtonSubmit_clicked()
{
    const std::optional<ChannelLayout> layout = grid_layout();
    if (!layout || !is_connected_layout(*layout)) {
        show_message(QStringLiteral("Failed to update, connect all displays"),
                     QMessageBox::Warning);
        return;
    }
    show_message(QStringLiteral("Display topology has been updated"), QMessageBox::Information);

    for (QString &text : channel_topology_text)
        text.clear();
    // All four ports are switched on while the layout is stored, so that every channel's
    // position is taken; the user's setting comes back afterwards.
    saved_active_ports_index = ui->comboBox_Select_active_port->currentIndex();
    ui->comboBox_Select_active_port->setCurrentIndex(2);

    QString command = topology_command();
    // The direct write bypasses the send gate; closing the gate keeps anything a failure
    // box's event loop might send from slipping in before the layout.
    {
        const ScopedFlag gate(write_enabled, false, true);
        write_bytes(text_command_to_bytes(command));
    }

    ui->comboBox_Select_active_port->setCurrentIndex(saved_active_ports_index);
}

void KM_Configuration_Tool_Quorin::set_current_layout_from_buff()
{
    layout_reply_text = reply_buffer.toStdString();
    expect_layout_reply = false;
    // A reply that cannot be read leaves the grid as it was; the next query tries again.
    try {
        update_layout_from_reply();
    } catch (const std::exception &) {
    }
}
