// km-sim's serial side seen through a real serial port, as the program sees it: proves the
// namespace runner, the simulator's replies and records, and its fault modes.
#include "support/sim_client.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTest>

namespace {

struct Chunk
{
    qint64 at_ms;
    QByteArray bytes;
};

} // namespace

class tst_sim_device : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void queries_data();
    void queries();
    void configuration_changes_next_reply_data();
    void configuration_changes_next_reply();
    void topology_is_stored_and_confirmed();
    void commands_are_recorded_as_sent();
    void say_reaches_program_unchanged();
    void port_can_be_reopened_without_stale_output();
    void text_faults_data();
    void text_faults();
    void timing_faults_data();
    void timing_faults();
    void silent_device_still_applies_commands();

private:
    void open_port();
    void send(const QByteArray &commands);
    // Waits until the line has been quiet for quiet_ms after some input, or max_ms in all.
    QByteArray wait_quiet(int quiet_ms = 200, int max_ms = 3000);
    QByteArray exchange(const QByteArray &commands, int max_ms = 3000);

    QSerialPort port_;
    SimClient sim_;
    QElapsedTimer clock_;
    QList<Chunk> chunks_;
};

void tst_sim_device::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("KM_SERIAL_PORT"),
             "KM_SERIAL_PORT is not set: run this test through scripts/ns-run");
    QCOMPARE(sim_.request("ping"), QByteArray("ok pong"));
    clock_.start();
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        chunks_ << Chunk{clock_.elapsed(), port_.readAll()};
    });
    open_port();
}

void tst_sim_device::init()
{
    QVERIFY2(sim_.reset(), qPrintable(sim_.error()));
    port_.clear();
    chunks_.clear();
}

void tst_sim_device::open_port()
{
    port_.setPortName(qEnvironmentVariable("KM_SERIAL_PORT"));
    port_.setBaudRate(115200);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    QVERIFY2(port_.open(QIODevice::ReadWrite), qPrintable(port_.errorString()));
}

// Commands separated by "|", each followed by a carriage return as the program sends them.
void tst_sim_device::send(const QByteArray &commands)
{
    QByteArray bytes;
    for (const QByteArray &command : commands.split('|'))
        bytes += command + '\r';
    port_.write(bytes);
}

QByteArray tst_sim_device::wait_quiet(int quiet_ms, int max_ms)
{
    const qint64 start = clock_.elapsed();
    while (clock_.elapsed() - start < max_ms &&
           (chunks_.isEmpty() || clock_.elapsed() - chunks_.last().at_ms < quiet_ms))
        QTest::qWait(10);
    QByteArray all;
    for (const Chunk &chunk : std::as_const(chunks_))
        all += chunk.bytes;
    return all;
}

QByteArray tst_sim_device::exchange(const QByteArray &commands, int max_ms)
{
    send(commands);
    return wait_quiet(200, max_ms);
}

void tst_sim_device::queries_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::newRow("settings") << QByteArray("//rl")
                              << QByteArrayList{"KM Port Limit: 4\n",
                                                "KM Cursor Rolling: Disabled\n",
                                                "KM tracking mode: Absolute Mouse Mode\n",
                                                "C1\t050 050 SLOW\n",
                                                "C4\t400 400 TURBO\n",
                                                "Channels resolution: 1 1 1 1\n",
                                                "Buzzer: on\n"};
    QTest::newRow("status") << QByteArray("//??")
                            << QByteArrayList{"Current Hotkey Trigger: ", "Current KM Control: 1\n",
                                              "Current USB Control 1\n"};
    QTest::newRow("layout") << QByteArray("//BP")
                            << QByteArrayList{"//FF01B01FF02B02FF03B03FF04B04\n"};
}

void tst_sim_device::queries()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArrayList, lines);
    const QByteArray reply = exchange(query);
    for (const QByteArray &line : lines)
        QVERIFY2(reply.contains(line), reply.constData());
    // The program learns that the device answers from "KM" or "//RL" in the settings reply only.
    QCOMPARE(reply.contains("KM") || reply.contains("//RL"), query != "//BP");
    QCOMPARE(chunks_.size(), 1);
}

void tst_sim_device::configuration_changes_next_reply_data()
{
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("line");
    auto row = [](const char *name, const char *commands, const char *query, const char *line) {
        QTest::newRow(name) << QByteArray(commands) << QByteArray(query) << QByteArray(line);
    };
    row("port limit", "//D3", "//rl", "KM Port Limit: 3\n");
    row("cursor rolling", "//o1", "//rl", "KM Cursor Rolling: Enabled\n");
    row("relative mouse", "//km", "//rl", "KM tracking mode: Relative Mouse Mode\n");
    row("buzzer off", "//B0", "//rl", "Buzzer: off\n");
    row("custom slot", "//MM C3 200 300 Fast ", "//rl", "C3\t200 300 Fast\n");
    row("custom slot, name with blank", "//MM C2 7 80 SLOW MOVE ", "//rl",
        "C2\t007 080 SLOW MOVE\n");
    row("custom slot out of range ignored", "//MM C1 501 10 X ", "//rl", "C1\t050 050 SLOW\n");
    row("fixed resolution", "//CE 2 9", "//rl", "Channels resolution: 1 9 1 1\n");
    row("custom resolution", "//CE 4 12", "//rl", "Channels resolution: 1 1 1 C3\n");
    row("km control", "//c2", "//??", "Current KM Control: 2\n");
    row("usb control", "//u3", "//??", "Current USB Control 3\n");
    row("channel out of range ignored", "//c5", "//??", "Current KM Control: 1\n");
    row("factory reset", "//D2|//u4|//F", "//rl|//??", "KM Port Limit: 4\n");
    row("soft reset keeps settings", "//D2|//R", "//rl", "KM Port Limit: 2\n");
    row("unknown command ignored", "//zz 1|garbage", "//rl", "KM Port Limit: 4\n");
}

void tst_sim_device::configuration_changes_next_reply()
{
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, line);
    send(commands);
    const QByteArray reply = exchange(query);
    QVERIFY2(reply.contains(line), reply.constData());
}

void tst_sim_device::topology_is_stored_and_confirmed()
{
    const QByteArray saved = exchange("//FF01B05FF02B06FF03B07FF04B08");
    QVERIFY2(saved.contains("Saving horizontal dimension as 4"), saved.constData());
    QCOMPARE(sim_.get("layout"), QByteArray("FF01B05FF02B06FF03B07FF04B08"));
    chunks_.clear();
    QCOMPARE(exchange("//BP"), QByteArray("//FF01B05FF02B06FF03B07FF04B08\n"));

    chunks_.clear();
    QCOMPARE(exchange("//FF01B05FF02B0", 600),
             QByteArray()); // malformed: neither stored nor confirmed
    QCOMPARE(sim_.get("layout"), QByteArray("FF01B05FF02B06FF03B07FF04B08"));
}

void tst_sim_device::commands_are_recorded_as_sent()
{
    // One write holding several commands, an empty one, and a command split across writes.
    const QByteArray first = "//rl\r//??\r\r//BP\r//c";
    port_.write(first);
    QVERIFY(sim_.wait_for_commands(4));
    QTRY_COMPARE(sim_.raw(), first);
    port_.write("2\r");
    QVERIFY(sim_.wait_for_commands(5));
    QCOMPARE(sim_.commands(), (QByteArrayList{"//rl", "//??", QByteArray(), "//BP", "//c2"}));
    QCOMPARE(sim_.get("km"), QByteArray("2"));

    QVERIFY(sim_.clear());
    QCOMPARE(sim_.commands(), QByteArrayList());
    QCOMPARE(sim_.raw(), QByteArray());
}

void tst_sim_device::say_reaches_program_unchanged()
{
    const QByteArray bytes("**C2\n\x00\xff\xc3(Current KM Control: 3\n", 32);
    QVERIFY(sim_.say(bytes));
    QCOMPARE(wait_quiet(), bytes);
    QCOMPARE(sim_.sent(), bytes);
}

void tst_sim_device::port_can_be_reopened_without_stale_output()
{
    for (int round = 0; round < 3; ++round) {
        port_.close();
        QVERIFY(sim_.say("stale\n")); // nobody listens: a real line would lose it too
        open_port();
        chunks_.clear();
        const QByteArray reply = exchange("//BP");
        QCOMPARE(reply, QByteArray("//FF01B01FF02B02FF03B03FF04B04\n"));
    }
}

void tst_sim_device::text_faults_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QByteArray>("present");
    QTest::addColumn<QByteArray>("absent");
    QTest::newRow("missing key") << QByteArray("missing Channels resolution:")
                                 << QByteArray("C4\t400 400 TURBO\nBuzzer: on\n")
                                 << QByteArray("Channels resolution:");
    QTest::newRow("crlf") << QByteArray("crlf on") << QByteArray("KM Port Limit: 4\r\nKM")
                          << QByteArray("4\nKM");
    QTest::newRow("garbage keeps keys") << QByteArray("garbage lines nonul")
                                        << QByteArray("KM Port Limit: 4\n") << QByteArray("\0", 1);
}

void tst_sim_device::text_faults()
{
    QFETCH(QByteArray, fault);
    QFETCH(QByteArray, present);
    QFETCH(QByteArray, absent);
    QVERIFY2(sim_.fault(fault), qPrintable(sim_.error()));
    const QByteArray reply = exchange("//rl");
    QVERIFY2(reply.contains(present), reply.toHex().constData());
    QVERIFY2(!reply.contains(absent), reply.toHex().constData());
}

void tst_sim_device::timing_faults_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("min_chunks");
    QTest::addColumn<int>("min_first_ms");
    QTest::addColumn<int>("min_spread_ms");
    QTest::newRow("split") << QByteArray("split 3 150") << 3 << 0 << 250;
    QTest::newRow("delay") << QByteArray("delay 400") << 1 << 350 << 0;
}

void tst_sim_device::timing_faults()
{
    QFETCH(QByteArray, fault);
    QFETCH(int, min_chunks);
    QFETCH(int, min_first_ms);
    QFETCH(int, min_spread_ms);
    QVERIFY2(sim_.fault(fault), qPrintable(sim_.error()));
    const qint64 sent_at = clock_.elapsed();
    send("//BP");
    const QByteArray reply = wait_quiet(400);
    QCOMPARE(reply, QByteArray("//FF01B01FF02B02FF03B03FF04B04\n"));
    QVERIFY2(chunks_.size() >= min_chunks, QByteArray::number(chunks_.size()).constData());
    QVERIFY(chunks_.first().at_ms - sent_at >= min_first_ms);
    QVERIFY(chunks_.last().at_ms - chunks_.first().at_ms >= min_spread_ms);
}

void tst_sim_device::silent_device_still_applies_commands()
{
    QVERIFY(sim_.fault("silent"));
    QCOMPARE(exchange("//D2|//rl", 600), QByteArray());
    QVERIFY(sim_.fault("off"));
    QVERIFY(exchange("//rl").contains("KM Port Limit: 2\n"));
}

QTEST_GUILESS_MAIN(tst_sim_device)
#include "tst_sim_device.moc"
