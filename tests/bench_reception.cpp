// Costs of reception: one full update's parse of a typical reply, and one piece the device
// sends until the terminal shows it, with the startup's text and after 10 MB of text. Not part
// of the test suite; run by hand inside scripts/ns-run (it talks to the simulated device), for
// example with -median 9 full_update received_piece.
// soak_flood runs only with KM_SOAK_SECONDS set (KM_SOAK_RATE in bytes/s, the serial line's
// 11520 by default; QTEST_FUNCTION_TIMEOUT in ms above 300 s): the simulated device talks
// without pause while the memory of the process is printed, and then the CPU time of 10 s of
// idleness.
#include "device/device_settings.h"
#include "support/sample_replies.h"
#include "support/serial_session.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <optional>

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
    std::unique_ptr<SerialSession> session;
    qint64 received_so_far = 0;
};

void BenchReception::initTestCase()
{
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    QVERIFY(session->wait_until_live());
    QVERIFY(QTest::qWaitForWindowExposed(&session->window()));
}

void BenchReception::cleanupTestCase()
{
    session.reset();
}

void BenchReception::full_update()
{
    const DeviceReplies replies{typical_settings, typical_status, typical_layout};
    RepliesReading reading;
    QBENCHMARK
    {
        reading = read_device_replies(replies, DeviceSettings{});
    }
    QVERIFY(reading.whole() && reading.settings.has_custom_items());
}

void BenchReception::received_piece_data()
{
    QTest::addColumn<qint64>("history");
    QTest::newRow("startup text") << qint64(0);
    QTest::newRow("after 10 MB") << qint64(10) * 1024 * 1024;
}

void BenchReception::received_piece()
{
    QFETCH(qint64, history);
    QTextEdit *terminal = session->view().terminal();
    // The benchmark may run this function several times; the history is built once.
    for (int n = 0; received_so_far < history; ++n) {
        QByteArray piece;
        for (int i = 0; i < 64; ++i)
            piece += chatter_line(n * 64 + i).toUtf8();
        QVERIFY(session->sim.say(piece));
        received_so_far += piece.size();
        if (n % 64 == 0)
            QVERIFY(QTest::qWaitFor(
                [&] { return terminal->toPlainText().endsWith(chatter_line(n * 64 + 63)); },
                10000));
    }
    const QString last = chatter_line(99999999);
    QVERIFY(session->sim.say(last.toUtf8()));
    QVERIFY(QTest::qWaitFor([&] { return terminal->toPlainText().endsWith(last); }, 10000));
    const QString piece = chatter_line(0);
    // From the device's write to the terminal's last line, the simulator's request included.
    QBENCHMARK
    {
        const int before = terminal->document()->characterCount();
        QVERIFY(session->sim.say(piece.toUtf8()));
        while (terminal->document()->characterCount() == before)
            QCoreApplication::processEvents();
    }
    QTextDocument *document = terminal->document();
    qInfo("terminal: %d lines, %d characters", document->blockCount(), document->characterCount());
}

void BenchReception::soak_flood()
{
    const int seconds = qEnvironmentVariableIntValue("KM_SOAK_SECONDS");
    if (seconds <= 0)
        QSKIP("set KM_SOAK_SECONDS");
    const int rate = qEnvironmentVariableIsSet("KM_SOAK_RATE")
                         ? qEnvironmentVariableIntValue("KM_SOAK_RATE")
                         : 11520; // 115200 baud, 10 bits a byte
    // A window of its own on a fresh device, with a dialog driver that can go before the idle
    // part.
    session.reset();
    SimClient sim;
    QVERIFY(sim.reset());
    auto modal = std::make_unique<ModalDriver>();
    modal->then_choose(QStringLiteral("radioButton_RS232"), QStringLiteral("pushButton_continue"));
    auto window = std::make_unique<KM_Configuration_Tool_Quorin>();
    window->show();
    const WindowView view(*window);
    QVERIFY(view.wait_until_live());

    QVERIFY(
        sim.fault("flood " + QByteArray::number(rate) + ' ' + QByteArray::number(seconds * 1000)));
    std::printf("flood of %d bytes/s for %d s\n", rate, seconds);
    std::printf("   0s  %s\n", memory_status().constData());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        run_event_loop(15000);
        std::printf("%4llds  %s  terminal %d lines\n", clock.elapsed() / 1000,
                    memory_status().constData(), view.terminal()->document()->blockCount());
        std::fflush(stdout);
        // A query cycle amid the chatter, once the button takes clicks again.
        if (view.button("pushButton_Refresh")->isEnabled())
            ModalDriver::click(window.get(), QStringLiteral("pushButton_Refresh"));
    }
    run_event_loop(8000); // the flood has ended: the last retries read the device
    std::printf("error boxes during the soak: %lld, last update shown: %s\n",
                qlonglong(modal->messages().size()), view.live() ? "yes" : "no");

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
}

QTEST_MAIN(BenchReception)
#include "bench_reception.moc"
