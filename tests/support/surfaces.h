// The surfaces a user sees, as rows for data-driven tests that walk them: the main window on
// each page, and each dialog. A dialog joins every such test with one line in add_surface_rows.
#pragma once

#include "forms/messages.h"
#include "forms/yes_no_dialog.h"
#include "support/module_record.h"
#include "support/serial_session.h"
#include "wizard/change_setting_for_usr_dialog.h"
#include "wizard/credentials_dialog.h"
#include "wizard/ip_settings_dialog.h"
#include "wizard/select_hardware_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

// Shows what a row walks and returns its root: the main window switched to a page, or a
// dialog made for the row (destroyed with the returned pointer).
using SurfaceSource = std::function<std::shared_ptr<QWidget>(SerialSession &)>;
Q_DECLARE_METATYPE(SurfaceSource)

inline SurfaceSource main_window_page(int index)
{
    return [index](SerialSession &s) {
        const char *const buttons[] = {"ConfigurationBtn", "pushButton_Mouse_Speed_Settings",
                                       "TopologyAndDisplayBtn"};
        s.view().button(buttons[index])->click();
        return std::shared_ptr<QWidget>(&s.window(), [](QWidget *) {});
    };
}

// The configuration page with the menu column as the network method shows it, with a dotted
// address at its longest and a module name of the full 16 characters.
inline SurfaceSource main_window_network_look()
{
    return [](SerialSession &s) {
        const WindowView view = s.view();
        view.button("ConfigurationBtn")->click();
        view.label("label_Select_port")->hide();
        view.combo("comboBox_SelectPort")->hide();
        view.label("label_current_Ip")->setText(QStringLiteral("  IP: 192.168.100.200"));
        view.label("label_name_of_USR")->setText(QStringLiteral("  Name: USR-TCP232-E2-01"));
        view.label("label_current_Ip")->show();
        view.label("label_name_of_USR")->show();
        view.button("pushButton_Admin_Settings")->show();
        return std::shared_ptr<QWidget>(&s.window(), [view](QWidget *) {
            view.label("label_current_Ip")->hide();
            view.label("label_name_of_USR")->hide();
            view.button("pushButton_Admin_Settings")->hide();
            view.label("label_Select_port")->show();
            view.combo("comboBox_SelectPort")->show();
        });
    };
}

// The window's connection method dialog: a top-level widget of its own, hidden between runs.
inline QWidget *connection_method_dialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("Select_connection_method_Dialog"))
            return w;
    }
    qFatal("no connection method dialog");
    return nullptr;
}

// A dialog's module operation under way at its construction (a search, a read); none by
// default.
inline bool operation_under_way(const QWidget *)
{
    return false;
}
inline bool operation_under_way(const Select_hardware_Dialog *d)
{
    return d->is_searching();
}
inline bool operation_under_way(const IP_Settings_Dialog *d)
{
    return d->is_busy();
}

// A dialog constructed with the given arguments and no parent, once the module operation
// it starts has ended.
template <typename Dialog, typename... Args> SurfaceSource dialog(Args... args)
{
    return [=](SerialSession &) {
        auto *d = new Dialog(args...);
        [[maybe_unused]] const bool ended =
            QTest::qWaitFor([d] { return !operation_under_way(d); }, 20000);
        return std::shared_ptr<QWidget>(d);
    };
}

// The simulated module the tests run with (see tests/CMakeLists.txt).
inline const QString surface_module_ip = QStringLiteral("10.99.0.20");

// Adds a column "surface" and one row per page and dialog.
inline void add_surface_rows()
{
    QTest::addColumn<SurfaceSource>("surface");

    QTest::newRow("configuration page") << main_window_page(0);
    QTest::newRow("mouse speed page") << main_window_page(1);
    QTest::newRow("layout page") << main_window_page(2);
    QTest::newRow("configuration page, network look") << main_window_network_look();
    // The window's own method dialog, shown without its modal run.
    QTest::newRow("connection method dialog") << SurfaceSource([](SerialSession &) {
        return std::shared_ptr<QWidget>(connection_method_dialog(), [](QWidget *w) { w->hide(); });
    });
    QTest::newRow("confirmation dialog")
        << dialog<Yes_No_Dialog>(QStringLiteral("Perform factory reset?"),
                                 QStringLiteral("Confirm"), QStringLiteral("Cancel"));
    // The module dialogs talk to the simulated module as they are constructed.
    QTest::newRow("module selection dialog") << dialog<Select_hardware_Dialog>();
    QTest::newRow("login dialog") << dialog<Credentials_Dialog>(surface_module_ip);
    QTest::newRow("IP settings dialog") << dialog<IP_Settings_Dialog>(
        logged_in_record(surface_module_ip, QStringLiteral("admin"), QStringLiteral("admin"),
                         usr::Ip_allocation::static_ip));
    QTest::newRow("admin settings dialog") << dialog<Change_setting_for_USR_Dialog>(
        surface_module_ip, surface_module_ip, QStringLiteral("255.255.255.0"),
        QStringLiteral("10.99.0.1"), usr::Ip_allocation::static_ip, QStringLiteral("admin"),
        QStringLiteral("admin"), QStringLiteral("USR-TCP232-E2-01"));
    QTest::newRow("notification box") << SurfaceSource([](SerialSession &) {
        auto box = std::make_shared<QMessageBox>();
        QMessageBox::Icon icon = QMessageBox::Warning;
        configure_message_box(QStringLiteral("Error changing username, password and name of USR"),
                              icon, box.get());
        return std::shared_ptr<QWidget>(box);
    });
}

// Shows the row's surface and waits until it is on screen.
inline std::shared_ptr<QWidget> show_surface(const SurfaceSource &source, SerialSession &session)
{
    std::shared_ptr<QWidget> root = source(session);
    root->show();
    if (!QTest::qWaitForWindowExposed(root.get()))
        qWarning("surface not exposed");
    return root;
}
