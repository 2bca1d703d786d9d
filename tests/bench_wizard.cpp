// Wizard dialogs benchmark, run by hand inside scripts/ns-run with two simulated modules
// (see README): CPU time against wall time of the module search through the hardware
// dialog (at construction and on Refresh), and the timer events once each dialog has closed.
#include "support/modal_driver.h"
#include "support/module_record.h"
#include "wizard/credentials_dialog.h"
#include "wizard/ip_settings_dialog.h"
#include "wizard/select_hardware_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Counts the timer events of every object in the application while it is installed.
class TimerEvents : public QObject
{
public:
    TimerEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    QStringList receivers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt's pixmap cache ages its entries on a timer of its own while it holds any.
        if (event->type() == QEvent::Timer && !watched->inherits("QPMCache"))
            receivers << QString::fromLatin1(watched->metaObject()->className());
        return false;
    }
};

// Timer events while the program idles for `ms` after a dialog has closed (no test driver
// running): the names of the objects that received them.
QStringList timers_after_close(int ms)
{
    TimerEvents events;
    QTest::qWait(ms);
    return events.receivers;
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
            const Sample built = measure([&] {
                dialog = std::make_unique<Select_hardware_Dialog>();
                QVERIFY(QTest::qWaitFor([&] { return !dialog->is_searching(); }, 20000));
            });
            report("search at construction", built);
            QVERIFY(built.cpu_ms < 0.05 * built.wall_ms);

            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            const Sample refreshed = measure([&] {
                ModalDriver::click(dialog.get(), QStringLiteral("pushButton_Refresh"));
                QVERIFY(QTest::qWaitFor([&] { return !dialog->is_searching(); }, 20000));
            });
            report("search on Refresh", refreshed);
            QVERIFY(refreshed.cpu_ms < 0.05 * refreshed.wall_ms);
            dialog->close();
        }
    }

    void no_timer_left_after_the_dialogs_close()
    {
        auto driver = std::make_unique<ModalDriver>();
        Select_hardware_Dialog hardware;
        driver->then_click(QStringLiteral("pushButton_Continue"));
        hardware.exec();
        driver.reset();
        QStringList fired = timers_after_close(2000);
        qInfo("hardware dialog closed: %lld timer events in 2 s", qlonglong(fired.size()));
        QCOMPARE(fired, QStringList());

        const QString address = hardware.get_chosen_IP();
        Credentials_Dialog login(address);
        driver = std::make_unique<ModalDriver>();
        driver->then([](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_username"))->setText("admin");
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText("admin");
            ModalDriver::click(w, QStringLiteral("pushButton_ip_allocation"));
        });
        login.exec();
        driver.reset();
        fired = timers_after_close(2000);
        qInfo("login dialog closed (result %s): %lld timer events in 2 s",
              qPrintable(login.get_ip_allocation_result()), qlonglong(fired.size()));
        QCOMPARE(fired, QStringList());

        // An apply that keeps the settings as they are, then Connect once it has finished.
        IP_Settings_Dialog settings(logged_in_record(address, login.get_username(),
                                                     login.get_password(),
                                                     login.get_outcome().module.ip_allocation));
        Sample apply{};
        driver = std::make_unique<ModalDriver>();
        driver->then([&](QWidget *w) {
            apply = measure([&] {
                ModalDriver::click(w, QStringLiteral("pushButton_Apply_IP"));
                auto *connect = w->findChild<QWidget *>(QStringLiteral("pushButton_Connect"));
                (void)QTest::qWaitFor([connect] { return connect->isEnabled(); }, 30000);
            });
            ModalDriver::click(w, QStringLiteral("pushButton_Connect"));
        });
        settings.exec();
        driver.reset();
        report("apply IP, waiting included", apply);
        // Longer than the longest wait of an apply (6 s).
        fired = timers_after_close(7000);
        qInfo("IP settings dialog closed: %lld timer events in 7 s (%s)", qlonglong(fired.size()),
              qPrintable(fired.join(", ")));
        QCOMPARE(fired, QStringList());
    }
};

QTEST_MAIN(BenchWizard)
#include "bench_wizard.moc"
