// The main window as a test sees it: its controls by their object names, as tools find them,
// and the device session it shows.
#pragma once

#include "app/km_configuration_tool.h"
#include "device/layout_code.h"
#include "session/device_session.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <QTextEdit>

#include <optional>

class WindowView
{
public:
    explicit WindowView(KM_Configuration_Tool_Quorin &window) : w(window) {}

    KM_Configuration_Tool_Quorin &window() const { return w; }
    DeviceSession &session() const { return w.session(); }

    // The named child; the test process ends with the name when there is none.
    template <typename T = QWidget> T *find(const char *name) const
    {
        T *child = w.findChild<T *>(QString::fromLatin1(name));
        if (!child)
            qFatal("the main window has no %s named %s", T::staticMetaObject.className(), name);
        return child;
    }
    QComboBox *combo(const char *name) const { return find<QComboBox>(name); }
    QPushButton *button(const char *name) const { return find<QPushButton>(name); }
    QLabel *label(const char *name) const { return find<QLabel>(name); }
    QLineEdit *line_edit(const char *name) const { return find<QLineEdit>(name); }
    QTableWidget *grid() const { return find<QTableWidget>("tableWidget"); }
    QTextEdit *terminal() const { return find<QTextEdit>("textEdit_Main_Terminal"); }

    // comboBox_mouse_movement_resolution_setting_1 to _4.
    QList<QComboBox *> resolution_lists() const;
    // label_Custom_1 to _4.
    QList<QLabel *> custom_labels() const;
    // The buttons that act on the device, and the lists that set it: both follow the
    // connection.
    QList<QWidget *> device_actions() const;
    QList<QWidget *> setting_controls() const;

    bool indicator_green() const;
    // Each channel's cell, from the cells' texts ("Channel 3"); nothing while a channel has
    // none.
    std::optional<ChannelLayout> grid_layout() const;
    // The cell's text, empty for an empty cell.
    QString cell_text(int row, int column) const;

    // The device answered and the update of the last query cycle has been shown: the
    // controls are live.
    bool live() const;
    bool wait_until_live(int timeout_ms = 8000) const;

private:
    KM_Configuration_Tool_Quorin &w;
};
