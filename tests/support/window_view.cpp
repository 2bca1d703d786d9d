#include "support/window_view.h"

#include <QTest>

#include <algorithm>

namespace {
QList<QWidget *> named(const WindowView &view, std::initializer_list<const char *> names)
{
    QList<QWidget *> widgets;
    for (const char *name : names)
        widgets << view.find<QWidget>(name);
    return widgets;
}
} // namespace

QList<QComboBox *> WindowView::resolution_lists() const
{
    return {combo("comboBox_mouse_movement_resolution_setting_1"),
            combo("comboBox_mouse_movement_resolution_setting_2"),
            combo("comboBox_mouse_movement_resolution_setting_3"),
            combo("comboBox_mouse_movement_resolution_setting_4")};
}

QList<QLabel *> WindowView::custom_labels() const
{
    return {label("label_Custom_1"), label("label_Custom_2"), label("label_Custom_3"),
            label("label_Custom_4")};
}

QList<QWidget *> WindowView::device_actions() const
{
    return named(*this, {"pushButton_Create_Settings_File", "pushButton_Load_Settings_File",
                         "pushButton_Refresh", "pushButtonSubmit",
                         "pushButton_Submit_Custom_Mouse_Movement_Settings",
                         "pushButton_Factory_Reset", "pushButton_Soft_Reset", "pushButton_ON_Beep",
                         "pushButton_OFF_Beep", "pushButton_Mouse_Speed_Settings",
                         "TopologyAndDisplayBtn", "pushButton_Admin_Settings"});
}

QList<QWidget *> WindowView::setting_controls() const
{
    return named(*this,
                 {"comboBox_KM_Control", "comboBox_USB_Control", "comboBox_Select_Display_Mode",
                  "comboBox_Select_active_port", "comboBox_Enable_or_Disable_Cursor_Roll",
                  "comboBox_mouse_movement_resolution_setting_1",
                  "comboBox_mouse_movement_resolution_setting_2",
                  "comboBox_mouse_movement_resolution_setting_3",
                  "comboBox_mouse_movement_resolution_setting_4"});
}

bool WindowView::indicator_green() const
{
    return button("pushButton_Connection_Indicator")->styleSheet().contains(QLatin1String("green"));
}

QString WindowView::cell_text(int row, int column) const
{
    const QTableWidgetItem *item = grid()->item(row, column);
    return item ? item->text() : QString();
}

std::optional<ChannelLayout> WindowView::grid_layout() const
{
    ChannelLayout layout;
    std::array<bool, 4> placed{};
    for (int row = 0; row < grid()->rowCount(); ++row) {
        for (int column = 0; column < grid()->columnCount(); ++column) {
            const QString text = cell_text(row, column);
            for (int channel = 1; channel <= 4; ++channel) {
                if (text.startsWith(QStringLiteral("Channel %1").arg(channel))) {
                    layout[std::size_t(channel - 1)] = {row, column};
                    placed[std::size_t(channel - 1)] = true;
                }
            }
        }
    }
    for (bool p : placed) {
        if (!p)
            return std::nullopt;
    }
    return layout;
}

bool WindowView::live() const
{
    // The window shows an update as the session reports it, so a session with no update
    // pending has been shown.
    const QList<QWidget *> controls = setting_controls();
    return session().connected() && !session().update_pending() &&
           std::all_of(controls.begin(), controls.end(), [](QWidget *c) { return c->isEnabled(); });
}

bool WindowView::wait_until_live(int timeout_ms) const
{
    return QTest::qWaitFor([this] { return live(); }, timeout_ms);
}
