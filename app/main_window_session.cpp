// The session's reports: its settings into the pages, the connection into the indicator and
// the two control groups, its messages into boxes, what the device sends into the terminal.
#include "app/km_configuration_tool.h"

#include "app/scoped_flag.h"
#include "app/value_speech.h"
#include "forms/messages.h"
#include "forms/screen_reader_notice.h"
#include "ui_km_configuration_tool.h"
#include "ui_mouse_speed_page.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr int scroll_again_ms = 100;
// The terminal keeps the last lines received, not the whole session: at least 5000, at
// most 6000 lines, and at most a million characters.
constexpr int terminal_line_limit = 5000;
constexpr int terminal_trim_lines = 1000;
constexpr int terminal_character_limit = 1000000;

// Every number below 1 selects nothing.
void select_number(QComboBox *list, int number)
{
    list->setCurrentIndex(std::max(number, 0) - 1);
}

// Off is the first item, on the second; an unknown state selects none.
void select_toggle(QComboBox *list, Toggle state)
{
    list->setCurrentIndex(state == Toggle::unknown ? -1 : state == Toggle::on ? 1 : 0);
}

} // namespace

void KM_Configuration_Tool_Quorin::bind_session()
{
    DeviceSession *const s = &device_session;
    connect(s, &DeviceSession::settings_changed, this,
            &KM_Configuration_Tool_Quorin::show_settings);
    connect(s, &DeviceSession::connection_changed, this,
            &KM_Configuration_Tool_Quorin::on_connection_changed);
    connect(s, &DeviceSession::message, this, &KM_Configuration_Tool_Quorin::on_session_message);
    connect(s, &DeviceSession::failure, this, &KM_Configuration_Tool_Quorin::on_session_failure);
    connect(s, &DeviceSession::update_finished, this,
            &KM_Configuration_Tool_Quorin::on_update_finished);
    connect(s, &DeviceSession::received, this, &KM_Configuration_Tool_Quorin::show_received);
    connect(s, &DeviceSession::refresh_started, this, &KM_Configuration_Tool_Quorin::refresh_UI);
    // Every answer to a refresh enables the actions again, Refresh among them.
    connect(s, &DeviceSession::answered, this, [this] {
        if (!form_built)
            return;
        enable_device_actions();
        enable_setting_controls();
    });
    connect(s, &DeviceSession::port_problem_changed, this, [this] {
        if (form_built)
            show_connection();
    });
    connect(s, &DeviceSession::port_silent, this,
            [this](const QString &notice) { announce_to_screen_reader(this, notice); });
}

void KM_Configuration_Tool_Quorin::show_settings(const DeviceSettings &settings)
{
    if (!form_built)
        return;
    const ScopedFlag quiet(controls_live, false);
    select_number(ui->comboBox_KM_Control, settings.km_control);
    select_number(ui->comboBox_USB_Control, settings.usb_control);
    select_toggle(ui->comboBox_Select_Display_Mode, settings.relative_mouse);
    select_toggle(ui->comboBox_Enable_or_Disable_Cursor_Roll, settings.cursor_rolling);
    // The items are 2, 3 and 4 ports.
    select_number(ui->comboBox_Select_active_port, settings.port_limit - 1);
    set_buzzer_buttons(settings.buzzer);
    show_captioned_value(ui->label_Current_Hotkey_Trigger_Data, ui->label_20,
                         QString::fromStdString(settings.hotkey));
    shown_settings = settings;
    show_mouse_speed_settings(settings);

    const std::pair<std::optional<ChannelLayout>, int> reported{settings.layout,
                                                                settings.port_limit};
    if (grid_reported != reported) {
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
}

DeviceSettings KM_Configuration_Tool_Quorin::settings_as_shown() const
{
    DeviceSettings settings = device_session.settings();
    // The grid as shown is what the user means to keep; before any report or drag it shows
    // nothing the device gave.
    if (settings.layout || grid_moved)
        settings.layout = grid_channels;
    return settings;
}

void KM_Configuration_Tool_Quorin::show_mouse_speed_settings(const DeviceSettings &settings)
{
    if (!mouse_ui)
        return;
    const ScopedFlag quiet(controls_live, false);
    for (int i = 0; i < 4; ++i) {
        const QString text = QString::fromStdString(settings.slot_texts[std::size_t(i)]);
        custom_labels[i]->setText(text);
        custom_labels[i]->setAccessibleName(spoken_custom_slot(i, text));
    }
    show_resolution_items(settings);
    for (int i = 0; i < 4; ++i)
        select_number(resolution_combos[i], settings.resolutions[std::size_t(i)]);
    show_custom_setting(mouse_ui->comboBox_number_of_setting->currentIndex());
}

void KM_Configuration_Tool_Quorin::refresh_UI()
{
    remove_custom_resolution_items();
}

void KM_Configuration_Tool_Quorin::on_connection_changed(bool connected)
{
    if (!form_built)
        return;
    if (!connected) {
        disable_device_actions();
        disable_setting_controls();
        // What the user asked of the link before is not said of the next one.
        refresh_pressed = false;
        submitted_slot = -1;
    }
    show_connection();
}

void KM_Configuration_Tool_Quorin::on_update_finished(bool applied)
{
    // An update shows what the device gave, also when some of it could not be read, and
    // its layout also over a drag not submitted.
    grid_reported.reset();
    show_settings(device_session.settings());
    if (!applied) {
        show_error_box(this, QStringLiteral("Error"),
                       QStringLiteral("Setting data from XNT error"));
        refresh_enabled = true;
    }
    announce_update(applied);
    controls_live = true;
    // Replies gathered before the link closed are still shown, but nothing can be sent.
    if (!device_session.link_open()) {
        disable_device_actions();
        disable_setting_controls();
    }
}

// The update that follows the user's Refresh or custom setting: what it read is said.
void KM_Configuration_Tool_Quorin::announce_update(bool applied)
{
    const int slot = std::exchange(submitted_slot, -1);
    const bool refreshed = std::exchange(refresh_pressed, false);
    if (!applied)
        return; // its box says so
    const auto &texts = device_session.settings().slot_texts;
    if (slot >= 0 && slot < int(texts.size()) && mouse_ui)
        announce_after_burst(
            this, QStringLiteral("The device reports ") +
                      spoken_custom_slot(slot, QString::fromStdString(texts[std::size_t(slot)])));
    else if (refreshed)
        announce_after_burst(this, QStringLiteral("Settings read"));
}

void KM_Configuration_Tool_Quorin::on_session_message(DeviceSession::Severity severity,
                                                      const QString &text)
{
    // A failure comes with the signal that tells what failed; it is shown from there.
    if (severity == DeviceSession::Severity::failure)
        return;
    show_message(text, severity == DeviceSession::Severity::information ? QMessageBox::Information
                                                                        : QMessageBox::Warning);
}

void KM_Configuration_Tool_Quorin::on_session_failure(DeviceSession::Failure failure,
                                                      const QString &reason)
{
    switch (failure) {
    case DeviceSession::Failure::port_not_opened:
    case DeviceSession::Failure::link_lost:
        // The indicator shows it, from the session's port problem and connection.
        break;
    case DeviceSession::Failure::no_connection:
        fatal_warning(this, reason);
        break;
    case DeviceSession::Failure::no_answer:
        is_not_Connected_Message();
        break;
    case DeviceSession::Failure::stage_two_dropped:
        show_message(reason, QMessageBox::Warning);
        break;
    }
}

void KM_Configuration_Tool_Quorin::is_not_Connected_Message()
{
    fatal_warning(this, QStringLiteral("Check if the device is on the same network as the PC"));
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
