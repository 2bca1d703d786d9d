// Construction, destruction, page switching, the connection indicator and the two control
// groups that follow the connection state.
#include "app/km_configuration_tool.h"

#include "app/accessible_widgets.h"
#include "app/button_pair.h"
#include "app/grid_keyboard.h"
#include "app/grid_speech.h"
#include "app/port_combo_box.h"
#include "app/scoped_flag.h"
#include "device/event_log.h"
#include "forms/desktop_look.h"
#include "forms/messages.h"
#include "forms/resource_images.h"
#include "forms/screen_fit.h"
#include "forms/screen_reader_notice.h"
#include "ui_km_configuration_tool.h"
#include "ui_layout_page.h"
#include "ui_mouse_speed_page.h"

#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMetaMethod>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {
// The state's colour; the indicator's shape is in the application's sheet, which also keeps
// its size when the focus mark's frame is drawn.
const QString indicator_connected_style = QStringLiteral("background-color: green;");
const QString indicator_not_connected_style = QStringLiteral("background-color: red;");
// Refresh is held off for a while after a press, so that a cycle's replies come in first.
constexpr int refresh_disable_ms = 50;
constexpr int refresh_enable_ms = 1700;

// The signal of sender that the slot named on_<name>_<signal> takes, as a form connects it:
// the signal's name, and at least the slot's parameters first; -1 when there is none.
int signal_for_slot(const QObject *sender, const QMetaMethod &slot, qsizetype prefix_size)
{
    const QByteArray signal_name = slot.name().mid(prefix_size);
    const QMetaObject *meta = sender->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod signal = meta->method(i);
        if (signal.methodType() != QMetaMethod::Signal || signal.name() != signal_name ||
            signal.parameterCount() < slot.parameterCount())
            continue;
        bool taken = true;
        for (int p = 0; taken && p < slot.parameterCount(); ++p)
            taken = signal.parameterMetaType(p) == slot.parameterMetaType(p);
        if (taken)
            return i;
    }
    return -1;
}

// Connects each on_<name>_<signal> slot of the receiver to that signal of the object of that
// name within part (part included), as a form does when it is set up: the pages built later
// are connected the same way, and nothing twice.
void connect_slots_by_name(QObject *receiver, QWidget *part)
{
    const QMetaObject *handlers = receiver->metaObject();
    QList<QObject *> senders = part->findChildren<QObject *>();
    senders.prepend(part);
    for (const QObject *sender : std::as_const(senders)) {
        if (sender->objectName().isEmpty())
            continue;
        const QByteArray prefix = "on_" + sender->objectName().toLatin1() + '_';
        for (int i = handlers->methodOffset(); i < handlers->methodCount(); ++i) {
            const QMetaMethod slot = handlers->method(i);
            if (slot.methodType() != QMetaMethod::Slot || !slot.name().startsWith(prefix))
                continue;
            const int signal = signal_for_slot(sender, slot, prefix.size());
            if (signal >= 0)
                QMetaObject::connect(sender, signal, receiver, i);
        }
    }
}

// Screen readers name a list by its label: where the label is a bare "1" or "№", the label
// says what the list's own name says.
void name_labels_by_their_lists(const QWidget *part)
{
    for (QLabel *label : part->findChildren<QLabel *>()) {
        auto *list = qobject_cast<QComboBox *>(label->buddy());
        if (list && !list->accessibleName().isEmpty() && label->text().trimmed().size() <= 2)
            label->setAccessibleName(list->accessibleName());
    }
}
} // namespace

KM_Configuration_Tool_Quorin::KM_Configuration_Tool_Quorin(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::XNT_Mobile_Setter_UI>())
{
    install_accessible_widgets();
    bind_session();
    // The wizard builds the form (build_form) once its method dialog has been answered; until
    // then the form's pointers are null.
    on_pushButton_Connection_Settings_clicked();

    // The device may have answered while the wizard's dialogs were open.
    if (device_session.connected())
        device_session.refresh();
}

void KM_Configuration_Tool_Quorin::build_form()
{
    // The main form is most of the start-up's time and memory: built after the method dialog,
    // the dialog comes up as fast as a plain one.
    if (form_built)
        return;
    form_built = true;
    use_application_look();
    set_up_form([this] { ui->setupUi(this); });
    setFixedSize(1305, 693);
    setWindowTitle(QStringLiteral("Quorin® Pylora Utility"));
    setWindowIcon(resource_png_icon(QStringLiteral(":/img/logos/Pylora_app_icon.png")));
    ui->pushButton_Refresh->setIconSize(QSize(25, 25));
    ui->pushButton_Refresh->setIcon(resource_png_icon(QStringLiteral(":/img/logos/refresh.png")));
    ui->pushButton_Factory_Reset->setAccessibleName(QStringLiteral("Factory Reset"));
    connect_slots_by_name(this, this);
    name_labels_by_their_lists(this);
    // The values of the configuration page and the module of the network link, readable in
    // the Tab order.
    for (QLabel *value :
         {ui->label_Current_Hotkey_Trigger_Data, ui->label_current_Ip, ui->label_name_of_USR})
        value->setFocusPolicy(Qt::TabFocus);
    press_focused_button_on_return(*this);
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
    connect(ui->comboBox_SelectPort, &PortComboBox::popup_about_to_show, this,
            &KM_Configuration_Tool_Quorin::update_port_list);
    on_ConfigurationBtn_clicked();
    // The window opens with its first control focused, so that the focus mark shows where
    // Tab starts.
    ui->ConfigurationBtn->setFocus(Qt::OtherFocusReason);
    // Assistive tools toggle a checkable button without clicking it: a page button checked
    // that way shows its page, and the current page's button stays checked.
    QPushButton *const page_buttons[] = {ui->ConfigurationBtn, ui->pushButton_Mouse_Speed_Settings,
                                         ui->TopologyAndDisplayBtn};
    for (int i = 0; i < 3; ++i) {
        QPushButton *button = page_buttons[i];
        connect(button, &QAbstractButton::toggled, this, [this, i, button](bool checked) {
            const bool current = ui->stackedWidget->currentIndex() == i;
            if (checked && !current)
                show_page(i);
            else if (!checked && current)
                button->setChecked(true);
        });
    }
    disable_device_actions();
    disable_setting_controls();
    show_connection();
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this,
            [this](int index) { show_grid_rows(index == 2); });
    // The grid's page is built with the frame: a table made while the window is up is read out
    // whole by screen readers, before the page's heading.
    build_layout_page();
    controls_live = false;
}

KM_Configuration_Tool_Quorin::~KM_Configuration_Tool_Quorin()
{
    end_session();
}

void KM_Configuration_Tool_Quorin::end_session()
{
    if (std::exchange(session_ended, true))
        return;
    device_session.close();
    close_log();
}

void KM_Configuration_Tool_Quorin::keep_on_screen()
{
    keep_fitted_to_screen(*this, [this](const QRect &available) { fit_to_screen(available); });
}

void KM_Configuration_Tool_Quorin::fit_to_screen(const QRect &available)
{
    const QSize room = available.size() - (frameGeometry().size() - size());
    if (!window_scroll && width() <= room.width() && height() <= room.height())
        return;
    if (!window_scroll) {
        // The name the pages' scroll area had before the menu column scrolled with them.
        window_scroll = scroll_central_widget(*this, QStringLiteral("scrollArea_pages"));
        // The menu column keeps its own height beside a page taller than the window.
        ui->horizontalLayout_2->setAlignment(ui->leftMenu_2, Qt::AlignTop);
        // A terminal of a word or two a line is of little use: short of room for about two
        // dozen characters, its page rather puts it under the settings.
        QTextEdit *terminal = ui->textEdit_Main_Terminal;
        const int around_text = terminal->width() - terminal->viewport()->width() +
                                (terminal->verticalScrollBar()->isVisible()
                                     ? 0
                                     : terminal->verticalScrollBar()->sizeHint().width());
        terminal->setMinimumWidth(24 * terminal->fontMetrics().averageCharWidth() + around_text);
        // Each page needs only its own room, not the largest page's.
        const auto only_current_page_counts = [this](int current) {
            for (int i = 0; i < ui->stackedWidget->count(); ++i) {
                const QSizePolicy::Policy policy =
                    i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored;
                ui->stackedWidget->widget(i)->setSizePolicy(policy, policy);
            }
        };
        only_current_page_counts(ui->stackedWidget->currentIndex());
        connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, only_current_page_counts);
    }
    fit_window_to(*this, available);
    fit_pages_to_width();
}

// Each page built so far gets the width that the window leaves it beside the menu column, less
// the scroll bar when the page or the menu column is taller than the window.
void KM_Configuration_Tool_Quorin::fit_pages_to_width()
{
    if (!window_scroll)
        return;
    const QMargins margins = ui->horizontalLayout_2->contentsMargins();
    const int frame = 2 * window_scroll->frameWidth();
    const int room = width() - frame - margins.left() - margins.right() -
                     ui->leftMenu_2->minimumWidth() - ui->horizontalLayout_2->spacing();
    const int view_height = height() - frame - margins.top() - margins.bottom();
    const int bar = window_scroll->verticalScrollBar()->sizeHint().width();
    const int menu_height = ui->leftMenu_2->minimumSizeHint().height();
    for (int i = 0; i < ui->stackedWidget->count(); ++i) {
        QWidget *page = ui->stackedWidget->widget(i);
        if (!page->layout())
            continue;
        const auto taller_than_view = [page, menu_height, view_height] {
            page->layout()->invalidate();
            return qMax(menu_height, page->minimumSizeHint().height()) > view_height;
        };
        const bool scrolls = taller_than_view();
        fit_to_width(*page, room - (scrolls ? bar : 0));
        if (!scrolls && taller_than_view())
            fit_to_width(*page, room - bar);
    }
}

void KM_Configuration_Tool_Quorin::show_page(int index)
{
    build_page(index);
    const bool changed = ui->stackedWidget->currentIndex() != index;
    // First: a page button unchecked below sees that its page is no longer current.
    ui->stackedWidget->setCurrentIndex(index);
    // The focus stays on the page button: the new page's heading is announced.
    static const QString headings[] = {QStringLiteral("General Settings"),
                                       QStringLiteral("Custom Mouse Movement Settings"),
                                       QStringLiteral("Layout")};
    if (changed && isVisible() && index >= 0 && index < 3)
        announce_to_screen_reader(this, headings[index]);
    QPushButton *const buttons[] = {ui->ConfigurationBtn, ui->pushButton_Mouse_Speed_Settings,
                                    ui->TopologyAndDisplayBtn};
    // Checked gives the current page's button the selected look; screen readers, which speak
    // no checked state of a push button, hear it in the description.
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setCheckable(true);
        buttons[i]->setChecked(i == index);
        buttons[i]->setAccessibleDescription(i == index ? QStringLiteral("Current page")
                                                        : QString());
    }
}

void KM_Configuration_Tool_Quorin::build_pages()
{
    build_page(1);
}

void KM_Configuration_Tool_Quorin::build_page(int index)
{
    if (form_built && index == 1 && !mouse_ui)
        build_mouse_speed_page();
}

// The mouse speed page is the largest part of the form: it is built when first shown, and
// starts from what the window shows and enables by then.
void KM_Configuration_Tool_Quorin::build_mouse_speed_page()
{
    mouse_ui = std::make_unique<Ui::Mouse_Speed_Page>();
    set_up_form([this] { mouse_ui->setupUi(ui->page_2); });
    connect_slots_by_name(this, ui->page_2);
    name_labels_by_their_lists(ui->page_2);
    resolution_combos = {mouse_ui->comboBox_mouse_movement_resolution_setting_1,
                         mouse_ui->comboBox_mouse_movement_resolution_setting_2,
                         mouse_ui->comboBox_mouse_movement_resolution_setting_3,
                         mouse_ui->comboBox_mouse_movement_resolution_setting_4};
    custom_labels = {mouse_ui->label_Custom_1, mouse_ui->label_Custom_2, mouse_ui->label_Custom_3,
                     mouse_ui->label_Custom_4};
    // The slots' values, readable in the Tab order.
    for (QLabel *value : std::as_const(custom_labels))
        value->setFocusPolicy(Qt::TabFocus);
    mouse_ui->pushButton_Submit_Custom_Mouse_Movement_Settings->setEnabled(device_actions_enabled);
    for (QComboBox *list : std::as_const(resolution_combos))
        list->setEnabled(setting_controls_enabled);
    if (shown_settings)
        show_mouse_speed_settings(*shown_settings);
    fit_pages_to_width();
}

void KM_Configuration_Tool_Quorin::build_layout_page()
{
    layout_ui = std::make_unique<Ui::Layout_Page>();
    set_up_form([this] { layout_ui->setupUi(ui->page_4); });
    connect_slots_by_name(this, ui->page_4);
    name_labels_by_their_lists(ui->page_4);
    QTableWidget *table = layout_ui->tableWidget;
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fit_cell_texts(*table);
    auto *grid_mover = new GridKeyboardMover(table);
    auto *grid_speech = new GridSpeech(table);
    connect(grid_mover, &GridKeyboardMover::move_requested, grid_speech, &GridSpeech::before_move);
    connect(grid_mover, &GridKeyboardMover::move_requested, this,
            &KM_Configuration_Tool_Quorin::move_grid_cell);
    connect(grid_mover, &GridKeyboardMover::move_requested, grid_speech, &GridSpeech::after_move);
    table->setAccessibleDescription(
        QStringLiteral("The arrow keys go from cell to cell; Ctrl with an arrow key moves the "
                       "channel of the current cell one cell that way."));
    init_layout_grid();
    // Entering the grid lands on a cell, which is then spoken.
    table->selectionModel()->setCurrentIndex(table->model()->index(0, 0),
                                             QItemSelectionModel::NoUpdate);
    show_grid_rows(ui->stackedWidget->currentIndex() == 2);
    layout_ui->pushButtonSubmit->setEnabled(device_actions_enabled);
}

void KM_Configuration_Tool_Quorin::on_ConfigurationBtn_clicked()
{
    show_page(0);
}

void KM_Configuration_Tool_Quorin::on_pushButton_Mouse_Speed_Settings_clicked()
{
    show_page(1);
}

void KM_Configuration_Tool_Quorin::on_TopologyAndDisplayBtn_clicked()
{
    show_page(2);
}

// The session's connection on the indicator, in colour and in words (for those who cannot
// tell red from green, and for screen readers), with the ON/OFF pair: the one that would
// change it is enabled. While not connected the tooltip adds why a serial port failed.
void KM_Configuration_Tool_Quorin::show_connection()
{
    const bool connected = device_session.connected();
    QPushButton *indicator = ui->pushButton_Connection_Indicator;
    indicator->setStyleSheet(connected ? indicator_connected_style : indicator_not_connected_style);
    const QString state = connected ? QStringLiteral("Connected") : QStringLiteral("Not connected");
    // A change of state is announced: screen readers speak only the focused control's changes.
    // It comes with a burst of changes of the pages, in which a notice would be lost.
    if (indicator->accessibleName() != state && !indicator->accessibleName().isEmpty())
        announce_after_burst(this, state);
    QString tip = state;
    if (!connected && !device_session.port_problem().isEmpty())
        tip += QLatin1Char('\n') + device_session.port_problem();
    indicator->setAccessibleName(state);
    indicator->setToolTip(tip);
    if (connected)
        swap_enabled(ui->pushButton_OFF_Connection, ui->pushButton_ON_Connection);
    else
        swap_enabled(ui->pushButton_ON_Connection, ui->pushButton_OFF_Connection);
}

// The controls of the pages built so far, in the form's order.
QList<QWidget *> KM_Configuration_Tool_Quorin::device_action_widgets() const
{
    QList<QWidget *> widgets{ui->pushButton_Create_Settings_File, ui->pushButton_Load_Settings_File,
                             ui->pushButton_Refresh};
    if (layout_ui)
        widgets << layout_ui->pushButtonSubmit;
    if (mouse_ui)
        widgets << mouse_ui->pushButton_Submit_Custom_Mouse_Movement_Settings;
    widgets << ui->pushButton_Factory_Reset << ui->pushButton_Soft_Reset << ui->pushButton_ON_Beep
            << ui->pushButton_OFF_Beep << ui->pushButton_Mouse_Speed_Settings
            << ui->TopologyAndDisplayBtn << ui->pushButton_Admin_Settings;
    return widgets;
}

QList<QWidget *> KM_Configuration_Tool_Quorin::setting_control_widgets() const
{
    QList<QWidget *> widgets{ui->comboBox_KM_Control, ui->comboBox_USB_Control,
                             ui->comboBox_Select_Display_Mode, ui->comboBox_Select_active_port,
                             ui->comboBox_Enable_or_Disable_Cursor_Roll};
    for (QComboBox *list : resolution_combos)
        widgets << list;
    return widgets;
}

namespace {
void set_all_enabled(const QList<QWidget *> &widgets, bool enabled)
{
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}
} // namespace

void KM_Configuration_Tool_Quorin::disable_device_actions()
{
    device_actions_enabled = false;
    set_all_enabled(device_action_widgets(), false);
}

void KM_Configuration_Tool_Quorin::enable_device_actions()
{
    device_actions_enabled = true;
    set_all_enabled(device_action_widgets(), true);
    // The beep pair shows the buzzer: the button that would change it is the one enabled.
    set_buzzer_buttons(device_session.settings().buzzer);
}

void KM_Configuration_Tool_Quorin::disable_setting_controls()
{
    setting_controls_enabled = false;
    set_all_enabled(setting_control_widgets(), false);
}

void KM_Configuration_Tool_Quorin::enable_setting_controls()
{
    setting_controls_enabled = true;
    set_all_enabled(setting_control_widgets(), true);
}

// Follows the newest line, except while the terminal has the focus: then its caret is where
// the user reads (Ctrl+End goes to the newest line).
void KM_Configuration_Tool_Quorin::scroll_Cursor_to_the_end()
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

void KM_Configuration_Tool_Quorin::on_pushButton_Refresh_clicked()
{
    QTimer::singleShot(refresh_disable_ms, this,
                       &KM_Configuration_Tool_Quorin::disable_refresh_button);
    disable_refresh_button();
    if (refresh_enabled) {
        refresh_enabled = false;
        refresh_pressed = true;
        device_session.refresh();
    }
    QTimer::singleShot(refresh_enable_ms, this,
                       &KM_Configuration_Tool_Quorin::enable_refresh_button);
}

void KM_Configuration_Tool_Quorin::disable_refresh_button()
{
    // Pressed from the keyboard, Refresh keeps the focus while it holds itself off: the focus
    // would go on to the next control and come back, and screen readers say both.
    const ScopedFlag keep(keep_focus_on_disable, ui->pushButton_Refresh->hasFocus());
    ui->pushButton_Refresh->setEnabled(false);
}

bool KM_Configuration_Tool_Quorin::focusNextPrevChild(bool next)
{
    return keep_focus_on_disable || QMainWindow::focusNextPrevChild(next);
}

void KM_Configuration_Tool_Quorin::enable_refresh_button()
{
    refresh_enabled = true;
    ui->pushButton_Refresh->setEnabled(true);
}
