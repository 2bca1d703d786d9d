// Costs of reception: one full update on a typical reply, and one received piece with an
// empty terminal and after 10 MB of text. Not part of the test suite; run by hand, for
// example with -median 9 full_update received_piece.
// soak_flood runs only inside scripts/ns-run with KM_SOAK_SECONDS set (KM_SOAK_RATE in
// bytes/s, the serial line's 11520 by default; QTEST_FUNCTION_TIMEOUT in ms above 300 s):
// the simulated device talks without pause while the memory of the process is printed, and
// then the CPU time of 10 s of idleness.
#include "support/sample_replies.h"
#include "support/serial_session.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

// A line of the kind a talkative device sends, about 60 characters.
QString chatter_line(int n)
{
    return QStringLiteral("noise %1 abcdefghijklmnopqrstuvwxyz 0123456789\n")
        .arg(n, 8, 10, QLatin1Char('0'));
}

// Runs the event loop itself (QTest::qWait polls), so that idle really is idle.
void run_event_loop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray memory_status()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray result;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS") || line.startsWith("VmHWM"))
            result += line.simplified() + "  ";
    }
    return result;
}

} // namespace

class BenchReception : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void full_update();
    void received_piece_data();
    void received_piece();
    void soak_flood();

private:
    MainWindowProbe probe() { return MainWindowProbe(*window); }

    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
    qint64 received_so_far = 0;
};

void BenchReception::initTestCase()
{
    driver = std::make_unique<ModalDriver>();
    driver->then_close();
    window = std::make_unique<KM_Configuration_Tool_Quorin>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void BenchReception::cleanupTestCase()
{
    window.reset();
    driver.reset();
}

void BenchReception::full_update()
{
    MainWindowProbe p = probe();
    p.status_reply_text() = typical_status;
    p.settings_reply_text() = typical_settings;
    p.layout_reply_text() = typical_layout;
    // Each update follows a refresh that took the custom names out of the lists.
    QBENCHMARK
    {
        p.remove_custom_resolution_items();
        p.apply_device_replies();
    }
    QCOMPARE(p.apply_retry_count(), 0);
    QVERIFY(driver->messages().isEmpty());
}

void BenchReception::received_piece_data()
{
    QTest::addColumn<qint64>("history");
    QTest::newRow("empty terminal") << qint64(0);
    QTest::newRow("after 10 MB") << qint64(10) * 1024 * 1024;
}

void BenchReception::received_piece()
{
    QFETCH(qint64, history);
    MainWindowProbe p = probe();
    p.is_connected() = true;
    // The benchmark may run this function several times; the history is built once.
    if (history == 0 || received_so_far < history) {
        p.ui().textEdit_Main_Terminal->clear();
        received_so_far = 0;
    }
    for (int n = 0; received_so_far < history; ++n) {
        QString piece;
        for (int i = 0; i < 64; ++i)
            piece += chatter_line(n * 64 + i);
        p.receive_serial_piece(piece);
        received_so_far += piece.size();
        if (n % 64 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const QString piece = chatter_line(0);
    QBENCHMARK
    {
        p.receive_serial_piece(piece);
    }
    QTextDocument *document = p.ui().textEdit_Main_Terminal->document();
    qInfo("terminal: %d lines, %d characters", document->blockCount(), document->characterCount());
}

void BenchReception::soak_flood()
{
    const int seconds = qEnvironmentVariableIntValue("KM_SOAK_SECONDS");
    if (seconds <= 0 || qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1"))
        QSKIP("set KM_SOAK_SECONDS and run inside scripts/ns-run");
    cleanupTestCase(); // this one runs with the simulator on the serial port
    const int rate = qEnvironmentVariableIsSet("KM_SOAK_RATE")
                         ? qEnvironmentVariableIntValue("KM_SOAK_RATE")
                         : 11520; // 115200 baud, 10 bits a byte
    SimClient sim;
    QVERIFY(sim.reset());
    auto modal = std::make_unique<ModalDriver>();
    modal->then_choose(QStringLiteral("radioButton_RS232"), QStringLiteral("pushButton_continue"));
    window = std::make_unique<KM_Configuration_Tool_Quorin>();
    window->show();
    MainWindowProbe p = probe();
    QVERIFY(QTest::qWaitFor(
        [&] { return p.is_connected() && p.controls_live() && !p.expect_settings_reply(); }, 8000));

    QVERIFY(
        sim.fault("flood " + QByteArray::number(rate) + ' ' + QByteArray::number(seconds * 1000)));
    std::printf("flood of %d bytes/s for %d s\n", rate, seconds);
    std::printf("   0s  %s\n", memory_status().constData());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        run_event_loop(15000);
        std::printf("%4llds  %s  terminal %d lines  buffer %lld\n", clock.elapsed() / 1000,
                    memory_status().constData(),
                    p.ui().textEdit_Main_Terminal->document()->blockCount(),
                    qlonglong(p.reply_buffer().size()));
        std::fflush(stdout);
        p.refresh_UI(); // a query cycle amid the chatter
    }
    run_event_loop(8000); // the flood has ended: the last retries read the device
    std::printf("error boxes during the soak: %lld, retries pending: %d\n",
                qlonglong(modal->messages().size()), p.apply_retry_count());

    // Idle: no driver polling for dialogs, nothing received; the process should sleep.
    modal.reset();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    run_event_loop(10000);
    getrusage(RUSAGE_SELF, &after);
    const auto micros = [](const rusage &u) {
        return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec +
               u.ru_stime.tv_usec;
    };
    std::printf("CPU while idle for 10 s: %.1f ms\n", (micros(after) - micros(before)) / 1000.0);
    window.reset();
}

QTEST_MAIN(BenchReception)
#include "bench_reception.moc"
