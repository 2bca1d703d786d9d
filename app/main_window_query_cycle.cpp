// The status query cycle: the three queries, reception on both links, the terminal and the
// timers that apply the replies.
#include "app/km_configuration_tool.h"

#include "app/scoped_flag.h"
#include "device/reply_text.h"
#include "ui_km_configuration_tool.h"

#include <QNetworkDatagram>
#include <QSerialPort>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUdpSocket>

#include <exception>

namespace {

// The receive buffer is emptied before an append once it holds more than this.
constexpr qsizetype reply_buffer_limit = 1000;
constexpr int reply_accumulation_ms = 1000;
constexpr int network_reply_wait_ms = 1000;
constexpr int scroll_again_ms = 100;
constexpr int refresh_disable_ms = 50;
constexpr int refresh_enable_ms = 1700;
// The terminal keeps the last lines received, not the whole session: at least 5000, at
// most 6000 lines, and at most a million characters.
constexpr int terminal_line_limit = 5000;
constexpr int terminal_trim_lines = 1000;
constexpr int terminal_character_limit = 1000000;

} // namespace

void KM_Configuration_Tool_Quorin::send_initial_command()
{
    // Replies gathered so far over the network belong to the queries before these.
    network_cycle_open = false;
    expect_settings_reply = true;
    std::string command = "//rl";
    send_command(command);
}

void KM_Configuration_Tool_Quorin::send_lone_settings_query()
{
    // No reply is awaited: its reply is no cycle's, so on either link it reaches only the
    // terminal and the short-form parsers, and starts no update.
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

void KM_Configuration_Tool_Quorin::send_start_queries()
{
    send_initial_command();
    send_status_query();
    send_layout_query();
}

void KM_Configuration_Tool_Quorin::refresh_UI()
{
    const ScopedFlag quiet(controls_live, false, true);
    reply_buffer.clear();
    remove_custom_resolution_items();
    is_connected = false;
    send_start_queries();
}

void KM_Configuration_Tool_Quorin::on_pushButton_Refresh_clicked()
{
    QTimer::singleShot(refresh_disable_ms, this,
                       &KM_Configuration_Tool_Quorin::disable_refresh_button);
    disable_refresh_button();
    if (refresh_enabled) {
        refresh_enabled = false;
        refresh_UI();
    }
    QTimer::singleShot(refresh_enable_ms, this,
                       &KM_Configuration_Tool_Quorin::enable_refresh_button);
}

void KM_Configuration_Tool_Quorin::serialRecieve()
{
    const LinkObjectBin::Handling handling(link_bin);
    if (serial_port)
        receive_serial_piece(piece_from_bytes(serial_port->readAll()));
}

void KM_Configuration_Tool_Quorin::receive_serial_piece(const QString &piece)
{
    detect_connection(piece.toStdString());

    if (reply_buffer.size() > reply_buffer_limit)
        reply_buffer.clear();
    reply_buffer += piece;
    const std::string buffer_text = reply_buffer.toStdString();
    check_layout_saved(buffer_text);
    if (!reply_buffer.isEmpty())
        parse_mode_control(buffer_text);
    parse_km_control(buffer_text);
    parse_usb_control(buffer_text);

    show_received(piece);

    // A reply has no end marker: everything that follows within a second belongs to it.
    if (expect_status_reply) {
        expect_status_reply = false;
        QTimer::singleShot(reply_accumulation_ms, this,
                           &KM_Configuration_Tool_Quorin::get_data_from_XNT_by_serial_port);
    }
    if (layout_saved) {
        layout_saved = false;
        reply_consumed = false;
        QTimer::singleShot(reply_accumulation_ms, this,
                           &KM_Configuration_Tool_Quorin::set_current_layout_from_buff);
    }
    if (!expect_settings_reply && reply_consumed) {
        reply_buffer.clear();
        reply_consumed = false;
    }
}

void KM_Configuration_Tool_Quorin::get_data_from_XNT_by_serial_port()
{
    // The three replies came back to back; each text is cut from the same accumulation.
    const std::string text(reply_buffer.toUtf8().constData());
    status_reply_text = text;
    expect_status_reply = false;
    settings_reply_text = text;
    layout_reply_text = find_value("//FF", text);
    expect_layout_reply = false;
    // Done before the update, not after it: a failed update queries again, and that cycle
    // needs its own settings flag, or the short forms in its status reply would empty the
    // buffer before its settings reply had been taken.
    expect_settings_reply = false;
    if (reply_consumed) {
        reply_buffer.clear();
        reply_consumed = false;
    }
    apply_device_replies();
    keep_controls_off_without_link();
}

void KM_Configuration_Tool_Quorin::onReadyRead()
{
    const LinkObjectBin::Handling handling(link_bin);
    // Each datagram is one piece; the socket may be gone after a piece that closed it.
    while (udp_socket && udp_socket->hasPendingDatagrams())
        receive_datagram(piece_from_bytes(udp_socket->receiveDatagram().data()));
}

void KM_Configuration_Tool_Quorin::receive_datagram(const QString &piece)
{
    const std::string text = piece.toStdString();
    // Until the device is recognised, what arrives is not shown.
    if (detect_connection(text))
        show_received(piece);

    if (expect_layout_reply && layout_saved) {
        // Only "//BP" was sent, after a topology change: this is its reply.
        layout_reply_text = text;
        expect_layout_reply = false;
        layout_saved = false;
        try {
            update_layout_from_reply();
        } catch (const std::exception &) {
            // An unreadable layout leaves the grid as it was; the next query shows it.
        }
    } else if (expect_settings_reply || expect_status_reply || expect_layout_reply) {
        gather_network_reply(text);
    }

    check_layout_saved(text);
    parse_km_control(text);
    parse_usb_control(text);
    parse_mode_control(text);
}

void KM_Configuration_Tool_Quorin::gather_network_reply(const std::string &text)
{
    if (!network_cycle_open) {
        network_cycle_open = true;
        network_replies.clear();
        // A reply that never comes must not hold the update back for ever.
        const int cycle = ++network_cycle_number;
        QTimer::singleShot(network_reply_wait_ms, this, [this, cycle] {
            if (network_cycle_open && cycle == network_cycle_number)
                apply_network_replies();
        });
    }
    network_replies.add(text);
    if (network_replies.complete())
        apply_network_replies();
}

void KM_Configuration_Tool_Quorin::apply_network_replies()
{
    network_cycle_open = false;
    status_reply_text = network_replies.status_text();
    settings_reply_text = network_replies.settings_text();
    layout_reply_text = network_replies.layout_text();
    network_replies.clear();
    expect_settings_reply = false;
    expect_status_reply = false;
    expect_layout_reply = false;
    apply_device_replies();
    keep_controls_off_without_link();
}

// Replies gathered before the link closed are still shown, but nothing can be sent.
void KM_Configuration_Tool_Quorin::keep_controls_off_without_link()
{
    if (serial_open_count == 1 || socket_open_count == 1)
        return;
    disable_device_actions();
    disable_setting_controls();
}

void KM_Configuration_Tool_Quorin::show_received(const QString &piece)
{
    append_to_terminal(piece);
    scroll_Cursor_to_the_end();
    QTimer::singleShot(scroll_again_ms, this,
                       &KM_Configuration_Tool_Quorin::scroll_Cursor_to_the_end);
}

void KM_Configuration_Tool_Quorin::append_to_terminal(const QString &piece)
{
    // Appending at the end gives the text that resetting it to the old text followed by the
    // piece would give, at a cost that follows the piece and not the history.
    QTextDocument *document = ui->textEdit_Main_Terminal->document();
    // The undo history would keep every piece ever received.
    if (document->isUndoRedoEnabled())
        document->setUndoRedoEnabled(false);

    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(piece);

    // Removing lines at the top relays out the whole text, so old lines go in batches: a
    // talkative device then costs a relayout per batch instead of one per piece.
    const int lines = document->blockCount();
    if (lines > terminal_line_limit + terminal_trim_lines) {
        QTextCursor front(document);
        front.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                           lines - terminal_line_limit);
        front.removeSelectedText();
    }
    // A device that never ends a line would get past the line limit.
    if (document->characterCount() > terminal_character_limit) {
        QTextCursor front(document);
        front.setPosition(document->characterCount() - terminal_character_limit * 3 / 4,
                          QTextCursor::KeepAnchor);
        front.removeSelectedText();
    }
}
