// The status query cycle: the three queries, reception on both links, the terminal and the
// timers that apply the replies.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"

#include <QSerialPort>
#include <QTimer>
#include <QUdpSocket>

void KM_Configuration_Tool_Quorin::send_initial_command()
{
    expect_settings_reply = true;
    std::string command = "//rl";
    send_command(command);
}

void KM_Configuration_Tool_Quorin::send_status_query()
{
    expect_status_reply = true;
    std::string command = "//??";
    send_command(command);
}

void KM_Configuration_Tool_Quorin::send_layout_query()
{
    expect_layout_reply = true;
    std::string command = "//BP";
    send_command(command);
}

void KM_Configuration_Tool_Quorin::refresh_UI()
{
    controls_live = false;
    reply_buffer.clear();
    remove_custom_resolution_items(9, 12);
    is_connected = false;
    send_initial_command();
    send_status_query();
    send_layout_query();
    controls_live = true;
}

// TODO(reception): serialRecieve, onReadyRead, get_data_from_XNT_by_serial_port,
// on_pushButton_Refresh_clicked, append_to_terminal.
void KM_Configuration_Tool_Quorin::serialRecieve() {}
void KM_Configuration_Tool_Quorin::onReadyRead() {}
void KM_Configuration_Tool_Quorin::get_data_from_XNT_by_serial_port() {}
void KM_Configuration_Tool_Quorin::on_pushButton_Refresh_clicked() {}
void KM_Configuration_Tool_Quorin::append_to_terminal(const QString &) {}
