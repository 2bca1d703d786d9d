// The connection wizard driven from a test, in the main window or on its own: the dialogs of
// each run are queued before the code that opens them runs (the window's constructor runs the
// first wizard).
#pragma once

#include "forms/messages.h"
#include "log/event_log.h"
#include "support/modal_driver.h"
#include "support/network_checks.h"
#include "support/sim_client.h"
#include "support/window_view.h"
#include "wizard/connection_wizard.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The modules as tests/CMakeLists.txt starts them for the wizard tests: A answers the search
// first although its address is the higher one.
const QString module_a = QStringLiteral("10.99.0.31");
const QString module_b = QStringLiteral("10.99.0.30");
const QString entry_a = module_a + QStringLiteral("   Desk-A");
const QString entry_b = module_b + QStringLiteral("   Desk-B");
const QString user = QStringLiteral("admin");
const QString password_a = QStringLiteral("alpha1");
const QString password_b = QStringLiteral("bravo2");

const QList<QByteArray> query_commands = {"//rl", "//??", "//BP"};

// How the window looks for each method: port list, or the module labels and Admin Settings.
inline QString look(const WindowView &view)
{
    const auto shown = [&](const char *name) {
        return view.find<QWidget>(name)->isVisible();
    };
    const bool serial = shown("label_Select_port") && shown("comboBox_SelectPort");
    const bool network = shown("label_current_Ip") && shown("label_name_of_USR") &&
                         shown("pushButton_Admin_Settings");
    return serial && network                                         ? QStringLiteral("both")
           : serial                                                  ? QStringLiteral("serial")
           : network                                                 ? QStringLiteral("network")
           : shown("label_Select_port") || shown("label_current_Ip") ? QStringLiteral("mixed")
                                                                     : QStringLiteral("none");
}

enum class Step { none, method, hardware, login, ip_settings };

class WizardRig
{
public:
    WizardRig()
    {
        // The module protocol's notices in boxes and the event log open, as the window's
        // program has them.
        install_notice_boxes();
        open_log();
        // A dialog nobody acts on would block the test: after the time limit every modal
        // widget is closed, and the test fails on what it then finds.
        watchdog.setInterval(200);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (clock.elapsed() < limit_ms)
                return;
            timed_out = true;
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
    }

    bool reset() { return reset_simulator(sim); }

    // Queues the dialogs of one wizard run. Network: choose `entry` (an index into the
    // module list), log in with each password in turn (all but the last refused, or the last
    // too when the run is cancelled at the login), then Connect. `cancel_at` closes that
    // dialog instead.
    void queue_network(int entry, const QStringList &passwords, Step cancel_at = Step::none)
    {
        if (cancel_at == Step::method) {
            // TCP/IP selected, then the dialog closed.
            driver.then([this](QWidget *w) {
                dialogs << QString::fromLatin1(w->metaObject()->className());
                w->findChild<QRadioButton *>(QStringLiteral("radioButton_TCP_IP"))
                    ->setChecked(true);
                w->close();
            });
            return;
        }
        queue_method(QStringLiteral("radioButton_TCP_IP"));
        driver.then([this, entry, cancel_at](QWidget *w) {
            dialogs << QString::fromLatin1(w->metaObject()->className());
            if (!wait_for_module_list(w))
                return;
            auto *list = w->findChild<QComboBox *>(QStringLiteral("comboBox"));
            listed.clear();
            for (int i = 0; list && i < list->count(); ++i)
                listed << list->itemText(i);
            if (cancel_at == Step::hardware) {
                w->close();
                return;
            }
            if (list)
                list->setCurrentIndex(entry);
            ModalDriver::click(w, QStringLiteral("pushButton_Continue"));
        });
        if (cancel_at == Step::hardware)
            return;
        for (int n = 0; n < passwords.size(); ++n) {
            driver.then([this, n, password = passwords[n]](QWidget *w) {
                dialogs << QString::fromLatin1(w->metaObject()->className());
                if (before_login)
                    before_login(n);
                w->findChild<QLineEdit *>(QStringLiteral("lineEdit_username"))->setText(user);
                w->findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText(password);
                ModalDriver::click(w, QStringLiteral("pushButton_ip_allocation"));
            });
        }
        if (cancel_at == Step::login) {
            driver.then([this](QWidget *w) {
                dialogs << QString::fromLatin1(w->metaObject()->className());
                w->close();
            });
            return;
        }
        driver.then([this, cancel_at](QWidget *w) {
            dialogs << QString::fromLatin1(w->metaObject()->className());
            if (cancel_at == Step::ip_settings) {
                w->close();
                return;
            }
            if (before_connect)
                before_connect(w);
            ModalDriver::click(w, QStringLiteral("pushButton_Connect"));
        });
    }

    void queue_serial() { queue_method(QStringLiteral("radioButton_RS232")); }

    // Runs the start-up wizard as the constructor does, with the queued dialogs.
    void construct()
    {
        arm();
        window = std::make_unique<KM_Configuration_Tool_Quorin>();
        window->show();
        watchdog.stop();
    }

    // Runs a wizard of its own, without a window.
    Wizard_outcome run(Connection_wizard &wizard, const std::function<void()> &while_asked = {})
    {
        arm();
        const Wizard_outcome outcome = wizard.run(while_asked);
        watchdog.stop();
        return outcome;
    }

    // Runs the wizard again from its button.
    void rerun()
    {
        arm();
        ModalDriver::click(window.get(), QStringLiteral("pushButton_Connection_Settings"));
        watchdog.stop();
    }

    bool wait_live(int timeout_ms = 8000)
    {
        return QTest::qWaitFor([this] { return view().indicator_green() && view().live(); },
                               timeout_ms);
    }

    WindowView view() { return WindowView(*window); }

    ModalDriver driver;
    SimClient sim;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
    QStringList dialogs; // class names of the wizard's dialogs, in the order they came
    QStringList listed;  // the module list of the last hardware dialog
    bool timed_out = false;
    // Runs in each login dialog (attempt 0, 1, ...) before its Continue is pressed.
    std::function<void(int)> before_login;
    // Runs in the IP settings dialog before its Connect is pressed.
    std::function<void(QWidget *)> before_connect;

private:
    void queue_method(const QString &radio)
    {
        driver.then([this, radio](QWidget *w) {
            dialogs << QString::fromLatin1(w->metaObject()->className());
            w->findChild<QRadioButton *>(radio)->setChecked(true);
            ModalDriver::click(w, QStringLiteral("pushButton_continue"));
        });
    }
    void arm()
    {
        dialogs.clear();
        clock.start();
        watchdog.start();
    }

    QTimer watchdog;
    QElapsedTimer clock;
    static constexpr qint64 limit_ms = 90000;
};

const QString method_dialog_class = QStringLiteral("Select_connection_method_Dialog");
const QString hardware_class = QStringLiteral("Select_hardware_Dialog");
const QString login_class = QStringLiteral("Credentials_Dialog");
const QString ip_settings_class = QStringLiteral("IP_Settings_Dialog");
