#include "pages/configuration_page.h"

#include "forms/button_pair.h"
#include "forms/desktop_look.h"
#include "forms/scoped_flag.h"
#include "forms/screen_reader_notice.h"
#include "forms/yes_no_dialog.h"
#include "pages/list_selection.h"
#include "pages/value_speech.h"
#include "session/device_session.h"
#include "ui_configuration_page.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

constexpr int scroll_again_ms = 100;
// The terminal keeps the last lines received, not the whole session: at least 5000, at
// most 6000 lines, and at most a million characters.
constexpr int terminal_line_limit = 5000;
constexpr int terminal_trim_lines = 1000;
constexpr int terminal_character_limit = 1000000;

// Off is the first item, on the second; an unknown state selects none.
void select_toggle(QComboBox *list, Toggle state)
{
    list->setCurrentIndex(state == Toggle::unknown ? -1 : state == Toggle::on ? 1 : 0);
}

} // namespace

ConfigurationPage::ConfigurationPage(DeviceSession &session, QWidget *parent)
    : QWidget(parent), session(session), ui(std::make_unique<Ui::Configuration_Page>())
{
    set_up_form([this] { ui->setupUi(this); });
    ui->pushButton_Factory_Reset->setAccessibleName(QStringLiteral("Factory Reset"));
    // The hotkey, readable in the Tab order.
    ui->label_Current_Hotkey_Trigger_Data->setFocusPolicy(Qt::TabFocus);
    // Read-only, with a caret that the keys move, so that it can be read line by line.
    ui->textEdit_Main_Terminal->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                        Qt::TextSelectableByKeyboard);
    // A terminal showing its end keeps showing it when it gets narrower or shorter (the text
    // wraps into more lines), as when the window fits the screen after the replies are in.
    QScrollBar *terminal_bar = ui->textEdit_Main_Terminal->verticalScrollBar();
    connect(terminal_bar, &QScrollBar::valueChanged, this, [this, terminal_bar](int value) {
        terminal_at_end = value == terminal_bar->maximum();
    });
    connect(terminal_bar, &QScrollBar::rangeChanged, this, [this, terminal_bar](int, int end) {
        if (terminal_at_end)
            terminal_bar->setValue(end);
    });
}

ConfigurationPage::~ConfigurationPage() = default;

void ConfigurationPage::show_settings(const DeviceSettings &settings)
{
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
}

void ConfigurationPage::set_live(bool live)
{
    controls_live = live;
}

void ConfigurationPage::enable_device_actions(bool enabled)
{
    for (QWidget *w : {ui->pushButton_Factory_Reset, ui->pushButton_Soft_Reset,
                       ui->pushButton_ON_Beep, ui->pushButton_OFF_Beep})
        w->setEnabled(enabled);
    // The beep pair shows the buzzer: the button that would change it is the one enabled.
    if (enabled)
        set_buzzer_buttons(session.settings().buzzer);
}

void ConfigurationPage::enable_setting_controls(bool enabled)
{
    for (QWidget *w :
         {ui->comboBox_KM_Control, ui->comboBox_USB_Control, ui->comboBox_Select_Display_Mode,
          ui->comboBox_Select_active_port, ui->comboBox_Enable_or_Disable_Cursor_Roll})
        w->setEnabled(enabled);
}

void ConfigurationPage::set_buzzer_buttons(Toggle state)
{
    // Only the button that changes the state can be reached: it tells the state too. While
    // the state is unknown, either button changes it.
    const QString text = state == Toggle::on    ? QStringLiteral("The buzzer is on")
                         : state == Toggle::off ? QStringLiteral("The buzzer is off")
                                                : QStringLiteral("The buzzer's state is not known");
    ui->pushButton_ON_Beep->setAccessibleDescription(text);
    ui->pushButton_OFF_Beep->setAccessibleDescription(text);
    if (state == Toggle::on)
        swap_enabled(ui->pushButton_OFF_Beep, ui->pushButton_ON_Beep);
    else if (state == Toggle::off)
        swap_enabled(ui->pushButton_ON_Beep, ui->pushButton_OFF_Beep);
    else {
        ui->pushButton_ON_Beep->setEnabled(true);
        ui->pushButton_OFF_Beep->setEnabled(true);
    }
}

void ConfigurationPage::on_comboBox_Select_Display_Mode_currentIndexChanged()
{
    if (controls_live)
        session.set_relative_mouse(ui->comboBox_Select_Display_Mode->currentIndex() != 0);
}

void ConfigurationPage::on_comboBox_Enable_or_Disable_Cursor_Roll_currentIndexChanged()
{
    if (controls_live)
        session.set_cursor_rolling(ui->comboBox_Enable_or_Disable_Cursor_Roll->currentIndex() != 0);
}

void ConfigurationPage::on_comboBox_KM_Control_currentIndexChanged()
{
    if (controls_live)
        session.set_km_control(ui->comboBox_KM_Control->currentIndex() + 1);
}

void ConfigurationPage::on_comboBox_USB_Control_currentIndexChanged()
{
    if (controls_live)
        session.set_usb_control(ui->comboBox_USB_Control->currentIndex() + 1);
}

void ConfigurationPage::on_comboBox_Select_active_port_currentIndexChanged()
{
    if (!controls_live)
        return;
    const int ports = ui->comboBox_Select_active_port->currentIndex() + 2;
    session.set_port_limit(ports);
    emit active_ports_chosen(ports);
}

void ConfigurationPage::on_pushButton_Factory_Reset_clicked()
{
    Yes_No_Dialog dialog(QStringLiteral("Perform factory reset?"), QStringLiteral("Confirm"),
                         QStringLiteral("Cancel"));
    dialog.exec();
    if (dialog.get_result() == QLatin1String("OK"))
        session.factory_reset();
}

void ConfigurationPage::on_pushButton_Soft_Reset_clicked()
{
    session.soft_reset();
    announce_to_screen_reader(window(), QStringLiteral("Soft reset sent"));
}

void ConfigurationPage::on_pushButton_ON_Beep_clicked()
{
    set_buzzer_buttons(Toggle::on);
    session.set_buzzer(true);
}

void ConfigurationPage::on_pushButton_OFF_Beep_clicked()
{
    set_buzzer_buttons(Toggle::off);
    session.set_buzzer(false);
}

void ConfigurationPage::show_received(const QString &piece)
{
    append_to_terminal(piece);
    scroll_Cursor_to_the_end();
    QTimer::singleShot(scroll_again_ms, this, &ConfigurationPage::scroll_Cursor_to_the_end);
}

void ConfigurationPage::clear_terminal()
{
    ui->textEdit_Main_Terminal->clear();
}

// Follows the newest line, except while the terminal has the focus: then its caret is where
// the user reads (Ctrl+End goes to the newest line).
void ConfigurationPage::scroll_Cursor_to_the_end()
{
    if (ui->textEdit_Main_Terminal->hasFocus())
        return;
    QTextCursor cursor = ui->textEdit_Main_Terminal->textCursor();
    cursor.movePosition(QTextCursor::End);
    ui->textEdit_Main_Terminal->setTextCursor(cursor);
    ui->textEdit_Main_Terminal->ensureCursorVisible();
    // The document's margin below the last line too, so that the line stands clear of the frame.
    QScrollBar *bar = ui->textEdit_Main_Terminal->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ConfigurationPage::append_to_terminal(const QString &piece)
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

void ConfigurationPage::keep_terminal_lines_readable()
{
    // A terminal of a word or two a line is of little use: short of room for about two dozen
    // characters, the page rather puts it under the settings.
    QTextEdit *terminal = ui->textEdit_Main_Terminal;
    const int around_text = terminal->width() - terminal->viewport()->width() +
                            (terminal->verticalScrollBar()->isVisible()
                                 ? 0
                                 : terminal->verticalScrollBar()->sizeHint().width());
    terminal->setMinimumWidth(24 * terminal->fontMetrics().averageCharWidth() + around_text);
}
