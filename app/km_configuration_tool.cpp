// Construction, destruction, page switching, the connection indicator and the two control
// groups that follow the connection state.
#include "app/km_configuration_tool.h"

#include "app/accessible_widgets.h"
#include "app/port_combo_box.h"
#include "forms/button_pair.h"
#include "forms/desktop_look.h"
#include "forms/messages.h"
#include "forms/resource_images.h"
#include "forms/scoped_flag.h"
#include "forms/screen_fit.h"
#include "forms/screen_reader_notice.h"
#include "log/event_log.h"
#include "pages/configuration_page.h"
#include "pages/layout_page.h"
#include "pages/mouse_speed_page.h"
#include "ui_km_configuration_tool.h"

#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

namespace {
// The state's colour; the indicator's shape is in the application's sheet, which also keeps
// its size when the focus mark's frame is drawn.
const QString indicator_connected_style = QStringLiteral("background-color: green;");
const QString indicator_not_connected_style = QStringLiteral("background-color: red;");
// Refresh is held off for a while after a press, so that a cycle's replies come in first.
constexpr int refresh_disable_ms = 50;
constexpr int refresh_enable_ms = 1700;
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
    // The pages in the stack's order; each sets up its own form, which connects its handlers.
    configuration_page = new ConfigurationPage(device_session, ui->stackedWidget);
    mouse_speed_page = new MouseSpeedPage(device_session, ui->stackedWidget);
    layout_page = new LayoutPage(device_session, ui->stackedWidget);
    ui->stackedWidget->addWidget(configuration_page);
    ui->stackedWidget->addWidget(mouse_speed_page);
    ui->stackedWidget->addWidget(layout_page);
    connect(configuration_page, &ConfigurationPage::active_ports_chosen, layout_page,
            &LayoutPage::show_active_ports);
    // The module of the network link, readable in the Tab order.
    for (QLabel *value : {ui->label_current_Ip, ui->label_name_of_USR})
        value->setFocusPolicy(Qt::TabFocus);
    press_focused_button_on_return(*this);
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
    layout_page->show_grid_rows(ui->stackedWidget->currentWidget() == layout_page);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, [this](int index) {
        layout_page->show_grid_rows(ui->stackedWidget->widget(index) == layout_page);
    });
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
        configuration_page->keep_terminal_lines_readable();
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

// Each page gets the width that the window leaves it beside the menu column, less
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

// In the group's order, the frame's buttons around the pages': a focused control that is
// disabled hands the focus to the next one still enabled, so the order decides where it lands.
void KM_Configuration_Tool_Quorin::set_device_actions_enabled(bool enabled)
{
    for (QWidget *w : {ui->pushButton_Create_Settings_File, ui->pushButton_Load_Settings_File,
                       ui->pushButton_Refresh})
        w->setEnabled(enabled);
    layout_page->enable_device_actions(enabled);
    mouse_speed_page->enable_device_actions(enabled);
    configuration_page->enable_device_actions(enabled);
    for (QWidget *w : {ui->pushButton_Mouse_Speed_Settings, ui->TopologyAndDisplayBtn,
                       ui->pushButton_Admin_Settings})
        w->setEnabled(enabled);
}

void KM_Configuration_Tool_Quorin::set_setting_controls_enabled(bool enabled)
{
    configuration_page->enable_setting_controls(enabled);
    mouse_speed_page->enable_setting_controls(enabled);
}

void KM_Configuration_Tool_Quorin::disable_device_actions()
{
    set_device_actions_enabled(false);
}

void KM_Configuration_Tool_Quorin::enable_device_actions()
{
    set_device_actions_enabled(true);
}

void KM_Configuration_Tool_Quorin::disable_setting_controls()
{
    set_setting_controls_enabled(false);
}

void KM_Configuration_Tool_Quorin::enable_setting_controls()
{
    set_setting_controls_enabled(true);
}

void KM_Configuration_Tool_Quorin::set_pages_live(bool live)
{
    configuration_page->set_live(live);
    mouse_speed_page->set_live(live);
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
