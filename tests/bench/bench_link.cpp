// Latencies and CPU share of the program's links, run by scripts/bench inside scripts/ns-run
// (with simulated modules for the search). Each function prints one figure line:
//   gui_action        key press on a settings list to the last byte of its command read by
//                     the simulated device over the serial line (median, min, max of 101)
//   network_datagram  a reply datagram on a real UDP socket to every control updated
//                     (the datagram that completes the replies of a query cycle; 101 runs)
//   module_search     CPU time of one module search as a share of its wall time
#include "support/sample_replies.h"
#include "support/serial_session.h"
#include "support/usr_sync.h"
#include "usr/usr_searcher.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSerialPort>
#include <QTest>
#include <QUdpSocket>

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
    QComboBox *mode = session.ui().comboBox_Select_Display_Mode;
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
        QVERIFY(QTest::qWaitFor([&] { return session.probe().serial_port()->bytesToWrite() == 0; },
                                1000));
        QByteArray stamps;
        QVERIFY(QTest::qWaitFor(
            [&] { return session.sim.ok("stamps", &stamps) && !stamps.isEmpty(); }, 1000));
        const QList<QByteArray> times = stamps.split(' ');
        QCOMPARE(times.size(), 1);
        latencies << (times.last().toLongLong() - pressed) / 1e6;
    }
    print_figure("gui_action", latencies);
}

void BenchLink::network_datagram()
{
    ModalDriver modal;
    modal.then_close();
    KM_Configuration_Tool_Quorin window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainWindowProbe p(window);

    // The module's side of the relay, and the program's socket connected to it.
    QUdpSocket module;
    QVERIFY(module.bind(QHostAddress::LocalHost, 0));
    p.udp_socket().reset(new QUdpSocket(&window));
    QUdpSocket *program = p.udp_socket().get();
    QVERIFY(program->bind(QHostAddress::LocalHost, 0));
    program->connectToHost(QHostAddress::LocalHost, module.localPort());
    QVERIFY(program->waitForConnected(1000));
    QObject::connect(program, &QUdpSocket::readyRead, &window, [&] { p.onReadyRead(); });
    const auto send = [&](const std::string &text) {
        module.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost,
                             program->localPort());
    };

    QList<double> latencies;
    for (int i = 0; i < runs; ++i) {
        p.expect_settings_reply() = p.expect_status_reply() = p.expect_layout_reply() = true;
        p.remove_custom_resolution_items(); // as the refresh before each cycle does
        send(typical_settings);
        send(typical_status);
        QVERIFY(QTest::qWaitFor([&] { return !program->hasPendingDatagrams(); }, 1000));
        QCoreApplication::processEvents();
        QVERIFY(p.expect_layout_reply());
        QElapsedTimer clock;
        clock.start();
        send(typical_layout);
        while (p.expect_layout_reply() && clock.elapsed() < 1000)
            QCoreApplication::processEvents();
        latencies << clock.nsecsElapsed() / 1e6;
        QVERIFY(!p.expect_layout_reply());
        QCOMPARE(p.apply_retry_count(), 0);
    }
    QCOMPARE(p.ui().comboBox_KM_Control->currentIndex(), 2);
    QVERIFY(modal.messages().isEmpty());
    p.udp_socket().reset();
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
