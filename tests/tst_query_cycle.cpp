// The query cycle end to end: a real serial port on km-sim's pseudo-terminal (start-up,
// refresh, the device's own reports, the receive buffer, the simulator's faults) and a real
// UDP socket on loopback standing in for the module (the network reception).
#include "support/device_check.h"
#include "support/serial_session.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString update_error = QStringLiteral("Setting data from XNT error");

QString device_mismatch(SerialSession &s)
{
    return device_mismatch(s.probe(), s.sim);
}

int settings_queries(SerialSession &s)
{
    return int(s.sim.commands().count("//rl"));
}

QList<int> resolution_indexes(MainWindowProbe p)
{
    QList<int> indexes;
    for (QComboBox *list : p.resolution_combos())
        indexes << list->currentIndex();
    return indexes;
}

// The texts of a device over the network; written here, apart from the simulator.
const QByteArray settings_reply = "//RL\n"
                                  "KM Port Limit: 3\n"
                                  "KM Cursor Rolling: Enabled\n"
                                  "KM tracking mode: Relative Mouse Mode\n"
                                  "Custom mouse movement:\n"
                                  "C1\t050 050 SLOW\n"
                                  "C2\t120 080 SLOW MOVE\n"
                                  "C3\t200 200 FAST\n"
                                  "C4\t400 400 TURBO\n"
                                  "Channels resolution: C2 1 9 C1\n"
                                  "Buzzer: off\n";
const QByteArray status_reply = "Current Hotkey Trigger: Scroll Lock + Scroll Lock\n"
                                "Current KM Control: 2\n"
                                "Current USB Control 4\n";
const QByteArray layout_reply = "//FF01B05FF02B06FF03B07FF04B08\n";

// The main window on the network method, its socket connected to a test socket on loopback
// port 23 that plays the module with the device behind it.
class NetworkRig
{
public:
    bool start()
    {
        driver.then_close(); // the wizard: no link
        window = std::make_unique<KM_Configuration_Tool_Quorin>();
        driver.then_choose(QStringLiteral("radioButton_TCP_IP"),
                           QStringLiteral("pushButton_continue"));
        probe().method_dialog().exec();
        probe().take_method(probe().method_dialog().choice());
        if (!probe().method_dialog().network_method_chosen() ||
            !device.bind(QHostAddress(QHostAddress::LocalHost), 23))
            return false;
        probe().usr_ip() = QStringLiteral("127.0.0.1");
        probe().open_network_link();
        window->show();
        driver.clear_messages();
        return probe().socket_open_count() == 1;
    }

    MainWindowProbe probe() { return MainWindowProbe(*window); }

    // The datagrams the program sent, once at least n have come.
    QList<QByteArray> receive(int n, int timeout_ms = 3000)
    {
        (void)QTest::qWaitFor(
            [&] {
                while (device.hasPendingDatagrams()) {
                    const QNetworkDatagram datagram = device.receiveDatagram();
                    program = datagram.senderAddress();
                    program_port = quint16(datagram.senderPort());
                    received << datagram.data();
                }
                return received.size() >= n;
            },
            timeout_ms);
        return received;
    }
    QList<QByteArray> take(int n, int timeout_ms = 3000)
    {
        receive(n, timeout_ms);
        const QList<QByteArray> taken = received;
        received.clear();
        return taken;
    }
    void send(const QByteArray &bytes) { device.writeDatagram(bytes, program, program_port); }

    ModalDriver driver;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
    QUdpSocket device;

private:
    QList<QByteArray> received;
    QHostAddress program;
    quint16 program_port = 0;
};

const QList<QByteArray> query_datagrams = {"//rl\r", "//??\r", "//BP\r"};

} // namespace

class TestQueryCycle : public QObject
{
    Q_OBJECT

private slots:
    void startup_shows_the_device_state();
    void refresh_reads_changes_made_on_the_device();
    void device_reports_show_up_data();
    void device_reports_show_up();
    void refresh_button_is_rate_limited();
    void receive_buffer_cap_data();
    void receive_buffer_cap();
    void faults_data();
    void faults();
    void retry_reads_replies_that_come_in_pieces();
    void layout_saved_rebuilds_the_grid();

    void network_replies_update_the_pages_data();
    void network_replies_update_the_pages();
    void network_missing_reply_waits_then_requeries();
    void network_layout_after_topology_change_data();
    void network_layout_after_topology_change();
};

void TestQueryCycle::startup_shows_the_device_state()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QTRY_COMPARE(device_mismatch(s), QString());
    QVERIFY(s.ui().pushButton_Connection_Indicator->styleSheet().contains("green"));
    QVERIFY(both_groups_enabled(s.probe()));
    QVERIFY(s.driver.messages().isEmpty());
    QCOMPARE(s.probe().apply_retry_count(), 0);
    // Serial: the three texts are the same accumulation of the three replies.
    const std::string text = s.probe().settings_reply_text();
    QCOMPARE(s.probe().status_reply_text(), text);
    QVERIFY(text.find("//RL") != std::string::npos &&
            text.find("Current Hotkey Trigger: ") != std::string::npos &&
            text.find("//FF") != std::string::npos);
    QVERIFY(s.ui().textEdit_Main_Terminal->toPlainText().contains("KM Port Limit: 4"));
}

void TestQueryCycle::refresh_reads_changes_made_on_the_device()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QVERIFY(change_every_setting(s.sim));
    s.forget_commands();
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QTRY_COMPARE_WITH_TIMEOUT(device_mismatch(s), QString(), 5000);

    QCOMPARE(resolution_indexes(s.probe()), QList<int>({10, 0, 8, 9}));
    QCOMPARE(s.ui().comboBox_Select_active_port->currentIndex(), 1);
    for (const LayoutCell &cell : s.probe().layout_cells())
        QCOMPARE(cell.brush == QBrush(Qt::gray), channel_of(cell) == 4);
    // Nothing the program set on its own went back to the device.
    QCOMPARE(s.sim.commands(), QList<QByteArray>({"//rl", "//??", "//BP"}));
}

void TestQueryCycle::device_reports_show_up_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("km");
    QTest::addColumn<int>("usb");
    QTest::newRow("**C") << QByteArray("report km 2") << 1 << 0;
    QTest::newRow("**U") << QByteArray("report usb 3") << 0 << 2;
    QTest::newRow("**M sets both") << QByteArray("report mode 3") << 2 << 2;
    QTest::newRow("keyed KM line")
        << QByteArray("say " + QByteArray("Current KM Control: 4\n").toHex()) << 3 << 0;
    QTest::newRow("keyed USB line")
        << QByteArray("say " + QByteArray("Current USB Control: 2\n").toHex()) << 0 << 1;
    QTest::newRow("**C with **CE in the same text")
        << QByteArray("say " + QByteArray("**C2\n**CE 1 9\n").toHex()) << 0 << 0;
}

void TestQueryCycle::device_reports_show_up()
{
    QFETCH(QByteArray, request);
    QFETCH(int, km);
    QFETCH(int, usb);
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QTest::qWait(300);
    s.forget_commands();
    QVERIFY(s.sim.ok(request));
    QTRY_COMPARE(s.ui().comboBox_KM_Control->currentIndex(), km);
    QTRY_COMPARE(s.ui().comboBox_USB_Control->currentIndex(), usb);
    QTest::qWait(300);
    QCOMPARE(s.ui().comboBox_KM_Control->currentIndex(), km);
    QCOMPARE(s.ui().comboBox_USB_Control->currentIndex(), usb);
    QVERIFY(s.probe().controls_live());
    QCOMPARE(s.sim.commands(), QList<QByteArray>()); // not echoed back as a command
}

void TestQueryCycle::refresh_button_is_rate_limited()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QPushButton *refresh = s.ui().pushButton_Refresh;
    // Replies that come after the 50 ms pause re-enable the button before 1.7 s are up.
    QVERIFY(s.sim.fault("delay 300"));
    s.forget_commands();

    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QVERIFY(!refresh->isEnabled());
    QTRY_COMPARE(settings_queries(s), 1);
    QTRY_VERIFY(refresh->isEnabled()); // by the reply, with the other actions
    QVERIFY(!s.probe().refresh_enabled());

    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QVERIFY(!refresh->isEnabled());
    QTest::qWait(500);
    QCOMPARE(settings_queries(s), 1);

    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled() && s.probe().refresh_enabled(), 2500);
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QTRY_COMPARE(settings_queries(s), 2);
}

void TestQueryCycle::receive_buffer_cap_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("after_next");
    QTest::newRow("1000 characters are kept") << 1000 << 1001;
    QTest::newRow("1001 characters are emptied by the next piece") << 1001 << 1;
}

void TestQueryCycle::receive_buffer_cap()
{
    QFETCH(int, held);
    QFETCH(int, after_next);
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QTest::qWait(300);
    s.probe().reply_buffer().clear();
    QVERIFY(s.sim.say(QByteArray(held, 'a')));
    QTRY_COMPARE(s.probe().reply_buffer().size(), held);
    QVERIFY(s.sim.say("b"));
    QTRY_VERIFY(s.probe().reply_buffer().endsWith(u'b'));
    QCOMPARE(s.probe().reply_buffer().size(), after_next);
}

// shown: the first update shows the device; recovers: it does after retries, without the
// error box; error_box: five retries, then the box; nothing: no update at all.
enum class Outcome { shown, recovers, error_box, nothing };
Q_DECLARE_METATYPE(Outcome)

void TestQueryCycle::faults_data()
{
    QTest::addColumn<QByteArrayList>("faults");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("many pieces within the second")
        << QByteArrayList{"split 5 50"} << Outcome::shown;
    QTest::newRow("late replies") << QByteArrayList{"delay 1500"} << Outcome::shown;
    QTest::newRow("pieces more than a second apart")
        << QByteArrayList{"split 3 1200"} << Outcome::error_box;
    QTest::newRow("device never answers") << QByteArrayList{"silent"} << Outcome::nothing;
    QTest::newRow("invalid UTF-8 before each reply")
        << QByteArrayList{"garbage before nonul"} << Outcome::shown;
    QTest::newRow("invalid UTF-8 after every line")
        << QByteArrayList{"garbage lines nonul"} << Outcome::shown;
    QTest::newRow("zero bytes after every line")
        << QByteArrayList{"garbage lines nul"} << Outcome::error_box;
    QTest::newRow("settings reply without Channels resolution:")
        << QByteArrayList{"missing Channels resolution:"} << Outcome::error_box;
    QTest::newRow("settings reply without a custom slot")
        << QByteArrayList{"missing C2"} << Outcome::error_box;
    QTest::newRow("flood of text without pause")
        << QByteArrayList{"flood 100000 3000"} << Outcome::recovers;
}

void TestQueryCycle::faults()
{
    QFETCH(QByteArrayList, faults);
    QFETCH(Outcome, outcome);
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QVERIFY(s.sim.set("km", "3") && s.sim.set("port_limit", "3") &&
            s.sim.set("resolution", "2 C3"));
    for (const QByteArray &fault : faults)
        QVERIFY(s.sim.fault(fault));
    s.forget_commands();
    s.driver.clear_messages();
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));

    // Never more than one piece beyond the cap.
    qsizetype longest_buffer = 0;
    auto watch = [&](int ms, const std::function<bool()> &until = {}) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && !(until && until())) {
            QTest::qWait(10);
            longest_buffer = std::max(longest_buffer, s.probe().reply_buffer().size());
        }
    };
    switch (outcome) {
    case Outcome::shown:
        watch(6000, [&] { return device_mismatch(s).isEmpty(); });
        QCOMPARE(device_mismatch(s), QString());
        watch(1500);
        QCOMPARE(settings_queries(s), 1); // applied once, no retry
        QVERIFY(s.driver.messages().isEmpty());
        break;
    case Outcome::recovers:
        watch(12000, [&] { return device_mismatch(s).isEmpty(); });
        QCOMPARE(device_mismatch(s), QString());
        QVERIFY(settings_queries(s) > 1);
        QCOMPARE(s.probe().apply_retry_count(), 0);
        QVERIFY(s.driver.messages().isEmpty());
        break;
    case Outcome::error_box:
        watch(25000, [&] { return !s.driver.messages().isEmpty(); });
        QCOMPARE(s.driver.messages(), QStringList{update_error});
        QCOMPARE(settings_queries(s), 6); // the refresh and five retries
        QCOMPARE(s.probe().apply_retry_count(), 0);
        watch(1500);
        QCOMPARE(settings_queries(s), 6);
        QCOMPARE(s.driver.messages().size(), 1);
        break;
    case Outcome::nothing:
        watch(3000);
        QVERIFY(s.driver.messages().isEmpty());
        QCOMPARE(settings_queries(s), 1);
        QVERIFY(s.probe().expect_status_reply());
        break;
    }
    QVERIFY2(longest_buffer <= 1000 + 16384, QByteArray::number(longest_buffer));

    // The next good reply puts everything right.
    QVERIFY(s.sim.reset());
    s.driver.clear_messages();
    s.probe().refresh_UI();
    QTRY_COMPARE_WITH_TIMEOUT(device_mismatch(s), QString(), 8000);
    QVERIFY(s.probe().controls_live());
    QVERIFY(s.driver.messages().isEmpty());
}

void TestQueryCycle::retry_reads_replies_that_come_in_pieces()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QVERIFY(change_every_setting(s.sim));
    QVERIFY(s.sim.fault("split 3 100"));
    QVERIFY(s.sim.fault("missing Channels resolution:"));
    s.forget_commands();
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QTRY_VERIFY_WITH_TIMEOUT(s.probe().apply_retry_count() >= 1, 4000);

    // The device answers properly again, still in pieces: a retry reads it.
    QVERIFY(s.sim.fault("off missing"));
    QTRY_COMPARE_WITH_TIMEOUT(device_mismatch(s), QString(), 6000);
    QCOMPARE(s.probe().apply_retry_count(), 0);
    QVERIFY(settings_queries(s) <= 3);
    QVERIFY(s.driver.messages().isEmpty());
}

void TestQueryCycle::layout_saved_rebuilds_the_grid()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QVERIFY(s.sim.set("layout", "13 14 15 16"));
    QTest::qWait(300);
    s.forget_commands();
    QVERIFY(s.sim.say("Saving horizontal dimension as 4\nSaving vertical dimension as 1\n"));
    QTRY_COMPARE(s.sim.commands(), QList<QByteArray>({"//BP"}));
    QTRY_COMPARE(device_mismatch(s), QString());
    for (const LayoutCell &cell : s.probe().layout_cells())
        QCOMPARE(cell.row, 3);
}

void TestQueryCycle::network_replies_update_the_pages_data()
{
    QTest::addColumn<QByteArrayList>("datagrams");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("each reply in its own datagram")
        << QByteArrayList{settings_reply, status_reply, layout_reply}
        << settings_reply + status_reply + layout_reply;
    QTest::newRow("all three in one datagram")
        << QByteArrayList{settings_reply + status_reply + layout_reply}
        << settings_reply + status_reply + layout_reply;
    QTest::newRow("a datagram before the device is recognised")
        << QByteArrayList{"boot\n", settings_reply, status_reply, layout_reply}
        << settings_reply + status_reply + layout_reply;
    QTest::newRow("a change report between the replies")
        << QByteArrayList{settings_reply, "**U1\n", status_reply, layout_reply}
        << settings_reply + "**U1\n" + status_reply + layout_reply;
}

void TestQueryCycle::network_replies_update_the_pages()
{
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QByteArray, shown);
    NetworkRig rig;
    QVERIFY(rig.start());
    MainWindowProbe p = rig.probe();
    p.refresh_UI();
    QCOMPARE(rig.take(3), query_datagrams);
    for (const QByteArray &datagram : datagrams)
        rig.send(datagram);

    QTRY_VERIFY(p.controls_live() && !p.expect_layout_reply() && !p.expect_status_reply());
    auto &ui = p.ui();
    QTRY_COMPARE(ui.comboBox_USB_Control->currentIndex(), 3);
    QCOMPARE(ui.comboBox_KM_Control->currentIndex(), 1);
    QCOMPARE(ui.label_Current_Hotkey_Trigger_Data->text(),
             QStringLiteral("Scroll Lock + Scroll Lock"));
    QCOMPARE(ui.comboBox_Select_active_port->currentIndex(), 1);
    QCOMPARE(ui.comboBox_Enable_or_Disable_Cursor_Roll->currentIndex(), 1);
    QCOMPARE(ui.comboBox_Select_Display_Mode->currentIndex(), 1);
    QVERIFY(ui.pushButton_ON_Beep->isEnabled() && !ui.pushButton_OFF_Beep->isEnabled());
    QCOMPARE(ui.label_Custom_2->text(), QStringLiteral("120 080 SLOW MOVE"));
    QCOMPARE(resolution_indexes(p), QList<int>({10, 0, 8, 9}));
    for (const LayoutCell &cell : p.layout_cells()) {
        QCOMPARE(cell.row, 1);
        QCOMPARE(cell.column, channel_of(cell) - 1);
        QCOMPARE(cell.brush == QBrush(Qt::gray), channel_of(cell) == 4);
    }
    QVERIFY(ui.pushButton_Connection_Indicator->styleSheet().contains("green"));
    QVERIFY(both_groups_enabled(p));
    QCOMPARE(ui.textEdit_Main_Terminal->toPlainText(), QString::fromUtf8(shown));

    // Applied once, without a retry.
    QCOMPARE(rig.take(1, 1500), QList<QByteArray>());
    QCOMPARE(p.apply_retry_count(), 0);
    QVERIFY(rig.driver.messages().isEmpty());
}

void TestQueryCycle::network_missing_reply_waits_then_requeries()
{
    NetworkRig rig;
    QVERIFY(rig.start());
    MainWindowProbe p = rig.probe();
    p.refresh_UI();
    QCOMPARE(rig.take(3), query_datagrams);
    QElapsedTimer since_first;
    since_first.start();
    rig.send(settings_reply);
    rig.send(status_reply);

    // No layout reply: after the wait the update fails and the device is queried again.
    QCOMPARE(rig.take(3, 3000), query_datagrams);
    QVERIFY(since_first.elapsed() >= 900);
    QCOMPARE(p.apply_retry_count(), 1);

    rig.send(settings_reply);
    rig.send(status_reply);
    rig.send(layout_reply);
    QTRY_COMPARE(p.apply_retry_count(), 0);
    QTRY_COMPARE(p.ui().comboBox_USB_Control->currentIndex(), 3);
    QCOMPARE(p.layout_cells().size(), 4);
    for (const LayoutCell &cell : p.layout_cells())
        QCOMPARE(cell.row, 1);
    QVERIFY(rig.driver.messages().isEmpty());
}

void TestQueryCycle::network_layout_after_topology_change_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("row");
    QTest::newRow("layout reply") << QByteArray("//FF01B13FF02B14FF03B15FF04B16\n") << 3;
    QTest::newRow("unreadable layout keeps the grid") << QByteArray("//FF01B1\n") << 1;
}

void TestQueryCycle::network_layout_after_topology_change()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, row);
    NetworkRig rig;
    QVERIFY(rig.start());
    MainWindowProbe p = rig.probe();
    p.refresh_UI();
    QCOMPARE(rig.take(3), query_datagrams);
    rig.send(settings_reply + status_reply + layout_reply);
    QTRY_VERIFY(p.controls_live() && !p.expect_layout_reply());

    rig.send("Saving horizontal dimension as 4\nSaving vertical dimension as 1\n");
    QCOMPARE(rig.take(1), QList<QByteArray>{"//BP\r"});
    QTRY_VERIFY(p.layout_saved());
    rig.send(reply);
    QTRY_VERIFY(!p.layout_saved() && !p.expect_layout_reply());
    for (const LayoutCell &cell : p.layout_cells())
        QCOMPARE(cell.row, row);
    QVERIFY(rig.driver.messages().isEmpty());
    QCOMPARE(rig.take(1, 1200), QList<QByteArray>()); // no full cycle follows
}

QTEST_MAIN(TestQueryCycle)
#include "tst_query_cycle.moc"
