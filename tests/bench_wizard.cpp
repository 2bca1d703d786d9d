// Wizard dialogs benchmark, run by hand inside scripts/ns-run with two simulated modules
// (see README): CPU time against wall time of the module search through the hardware
// dialog (at construction and on Refresh), and the timers still registered on each dialog
// once it has closed.
#include "support/modal_driver.h"
#include "usr/credentials_dialog.h"
#include "usr/ip_settings_dialog.h"
#include "usr/select_hardware_dialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <ctime>

namespace {

double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Timers registered for the object or any of its children.
int registered_timers(QObject *root)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    int n = int(dispatcher->registeredTimers(root).size());
    for (QObject *child : root->findChildren<QObject *>())
        n += int(dispatcher->registeredTimers(child).size());
    return n;
}

struct Sample
{
    double wall_ms;
    double cpu_ms;
};

template <typename Work> Sample measure(Work &&work)
{
    QElapsedTimer wall;
    const double cpu_start = cpu_ms();
    wall.start();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, cpu_ms() - cpu_start};
}

void report(const char *what, const Sample &s)
{
    qInfo("%s: wall %.1f ms, CPU %.2f ms, ratio %.4f", what, s.wall_ms, s.cpu_ms,
          s.cpu_ms / s.wall_ms);
}

} // namespace

class BenchWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("KM_ISOLATED") == QLatin1String("1"),
                 "runs only inside scripts/ns-run");
    }

    void search_window_cpu()
    {
        for (int run = 0; run < 3; ++run) {
            std::unique_ptr<Select_hardware_Dialog> dialog;
            const Sample built =
                measure([&] { dialog = std::make_unique<Select_hardware_Dialog>(); });
            report("search at construction", built);
            QVERIFY(built.cpu_ms < 0.05 * built.wall_ms);

            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            const Sample refreshed = measure(
                [&] { ModalDriver::click(dialog.get(), QStringLiteral("pushButton_Refresh")); });
            report("search on Refresh", refreshed);
            QVERIFY(refreshed.cpu_ms < 0.05 * refreshed.wall_ms);
            dialog->close();
            QTest::qWait(50);
            QCOMPARE(registered_timers(dialog.get()), 0);
        }
    }

    void no_timer_left_after_the_dialogs_close()
    {
        ModalDriver driver;
        Select_hardware_Dialog hardware;
        driver.then_click(QStringLiteral("pushButton_Continue"));
        hardware.exec();
        QTest::qWait(50);
        qInfo("hardware dialog closed: %d timers", registered_timers(&hardware));
        QCOMPARE(registered_timers(&hardware), 0);

        const QString address = hardware.get_chosen_IP();
        Credentials_Dialog login(address);
        driver.then([](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_username"))->setText("admin");
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText("admin");
            ModalDriver::click(w, QStringLiteral("pushButton_ip_allocation"));
        });
        login.exec();
        QTest::qWait(50);
        qInfo("login dialog closed (result %s): %d timers",
              qPrintable(login.get_ip_allocation_result()), registered_timers(&login));
        QCOMPARE(registered_timers(&login), 0);

        // An apply that keeps the settings as they are, then Connect once it has finished.
        IP_Settings_Dialog settings(address, login.get_username(), login.get_password(),
                                    login.get_ip_allocation_result());
        Sample apply{};
        driver.then([&](QWidget *w) {
            apply = measure([&] {
                ModalDriver::click(w, QStringLiteral("pushButton_Apply_IP"));
                auto *connect = w->findChild<QWidget *>(QStringLiteral("pushButton_Connect"));
                (void)QTest::qWaitFor([connect] { return connect->isEnabled(); }, 30000);
            });
            ModalDriver::click(w, QStringLiteral("pushButton_Connect"));
        });
        settings.exec();
        QTest::qWait(50);
        report("apply IP, waiting included", apply);
        qInfo("IP settings dialog closed: %d timers", registered_timers(&settings));
        QCOMPARE(registered_timers(&settings), 0);
    }
};

QTEST_MAIN(BenchWizard)
#include "bench_wizard.moc"
