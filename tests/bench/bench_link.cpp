// Latencies and CPU share of the program's links, run by scripts/bench inside scripts/ns-run
// (with simulated modules for the search). Each function prints one figure line:
//   gui_action        key press on a settings list to the last byte of its command read by
//                     the simulated device over the serial line (median, min, max of 101)
//   network_datagram  the simulated module's last reply datagram of a query cycle to every
//                     control updated, over the wizard's network link (101 runs)
//   module_search     CPU time of one module search as a share of its wall time
#include "support/serial_session.h"
#include "support/usr_sync.h"
#include "support/wizard_rig.h"
#include "usr/usr_searcher.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

qint64 steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void print_figure(const char *name, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("FIGURE %s median_ms %.3f min_ms %.3f max_ms %.3f runs %lld\n", name,
                ms[ms.size() / 2], ms.first(), ms.last(), qlonglong(ms.size()));
    std::fflush(stdout);
}

constexpr int runs = 101;
// A network round waits out Refresh's rest of 1.7 s.
constexpr int network_runs = 31;

} // namespace

class BenchLink : public QObject
{
    Q_OBJECT

private slots:
    void gui_action();
    void network_datagram();
    void module_search();
};

void BenchLink::gui_action()
{
    SerialSession session;
    QVERIFY(session.start());
    QVERIFY(session.wait_until_live());
    QComboBox *mode = session.view().combo("comboBox_Select_Display_Mode");
    mode->setFocus();
    QList<double> latencies;
    for (int i = 0; i < runs; ++i) {
        session.forget_commands();
        // The other of the two modes, one command each time.
        const Qt::Key key = mode->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up;
        const qint64 pressed = steady_ns();
        QTest::keyClick(mode, key);
        // The write goes out from the event loop; the simulator is asked only afterwards,
        // so that the question cannot delay its reading.
        QCoreApplication::processEvents();
        QByteArray stamps;
        QVERIFY(QTest::qWaitFor(
            [&] { return session.sim.ok("stamps", &stamps) && !stamps.isEmpty(); }, 1000));
        const QList<QByteArray> times = stamps.split(' ');
        QCOMPARE(times.size(), 1);
        latencies << (times.last().toLongLong() - pressed) / 1e6;
    }
    print_figure("gui_action", latencies);
}

namespace {
// Notes when the event loop starts handling a socket that became readable: a control that
// changes while that handling runs changed for what the socket received.
class SocketWake : public QObject
{
public:
    QElapsedTimer since;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct)
            since.start();
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void BenchLink::network_datagram()
{
    // The window on the network method through the wizard, with the simulated module and the
    // device behind it.
    WizardRig rig;
    QVERIFY(rig.reset());
    rig.queue_network(0, {QStringLiteral("admin")});
    rig.construct();
    QVERIFY(rig.wait_live());
    const WindowView view = rig.view();
    // Only the full update of a cycle's three replies sets the resolution lists: from the
    // socket's wake-up for the cycle's last reply to the list showing it.
    QComboBox *resolution = view.resolution_lists().first();
    SocketWake wake;
    qApp->installEventFilter(&wake);
    double latency = -1;
    QObject::connect(resolution, &QComboBox::currentIndexChanged, &wake, [&] {
        latency = wake.since.isValid() ? wake.since.nsecsElapsed() / 1e6 : -1;
    });

    QList<double> latencies;
    // Refresh takes one click per 1.7 s; the first reply re-enables the button before that, and
    // a click then sends nothing.
    constexpr qint64 refresh_rest_ms = 1700 + 50;
    QElapsedTimer since_click;
    for (int i = 0; i < network_runs; ++i) {
        // Another of the first four items each round, so that the list changes.
        const int item = (resolution->currentIndex() + 1) % 4 + 1;
        QVERIFY(rig.sim.set("resolution", "1 " + QByteArray::number(item)) && rig.sim.clear());
        if (since_click.isValid())
            QTest::qWait(int(std::max<qint64>(0, refresh_rest_ms - since_click.elapsed())));
        since_click.start();
        latency = -1;
        ModalDriver::click(rig.window.get(), QStringLiteral("pushButton_Refresh"));
        QVERIFY(QTest::qWaitFor([&] { return resolution->currentIndex() == item - 1; }, 2000));
        QVERIFY(latency >= 0);
        latencies << latency;
        QVERIFY(view.wait_until_live(2000));
    }
    qApp->removeEventFilter(&wake);
    QVERIFY(rig.driver.messages().isEmpty());
    print_figure("network_datagram", latencies);
}

void BenchLink::module_search()
{
    Sync_searcher searcher;
    QElapsedTimer wall;
    const double cpu_before = cpu_seconds();
    wall.start();
    QCOMPARE(searcher.search_USR_in_network(), 1);
    const double cpu = cpu_seconds() - cpu_before;
    const double elapsed = wall.nsecsElapsed() / 1e9;
    std::printf("FIGURE module_search cpu_ms %.2f wall_ms %.1f share_percent %.3f\n", cpu * 1000,
                elapsed * 1000, 100 * cpu / elapsed);
    std::fflush(stdout);
}

QTEST_MAIN(BenchLink)
#include "bench_link.moc"
