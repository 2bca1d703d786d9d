// The query cycle end to end: a real serial port on km-sim's pseudo-terminal (start-up,
// refresh, the device's own reports, the receive buffer, the simulator's faults) and the
// wizard's network link through a simulated module (the network reception).
#include "support/device_check.h"
#include "support/serial_session.h"
#include "support/wizard_rig.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString update_error = QStringLiteral("Setting data from XNT error");

QString device_mismatch(SerialSession &s)
{
    return device_mismatch(s.view(), s.sim);
}

int settings_queries(SerialSession &s)
{
    return int(s.sim.commands().count("//rl"));
}

QList<int> resolution_indexes(const WindowView &view)
{
    QList<int> indexes;
    for (QComboBox *list : view.resolution_lists())
        indexes << list->currentIndex();
    return indexes;
}

// Each channel's cell on the grid: row, column, and whether it is greyed (inactive).
struct ChannelCell
{
    int row;
    int column;
    bool grey;
};
QList<ChannelCell> channel_cells(const WindowView &view)
{
    QList<ChannelCell> cells;
    const std::optional<ChannelLayout> layout = view.grid_layout();
    if (!layout)
        return cells;
    for (const auto &[row, column] : *layout)
        cells << ChannelCell{row, column,
                             view.grid()->item(row, column)->background() == QBrush(Qt::gray)};
    return cells;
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

// The main window on the network method through the wizard and a simulated module; the
// device behind it stays silent, so that the test sends what it answers to the queries of the
// new link, datagram by datagram.
class NetworkRig
{
public:
    bool start()
    {
        if (!wizard.reset() || !wizard.sim.fault("silent"))
            return false;
        wizard.queue_network(0, {password_a});
        wizard.construct();
        wizard.driver.clear_messages();
        terminal_before = view().terminal()->toPlainText();
        return wizard.driver.done();
    }

    WindowView view() { return wizard.view(); }
    // The terminal's text once the link was open.
    QString terminal_before;
    // The datagrams the module relayed to the device, once at least n have come.
    QList<QByteArray> receive(int n, int timeout_ms = 3000)
    {
        QList<QByteArray> received;
        (void)QTest::qWaitFor(
            [&] {
                received = wizard.sim.datagrams();
                return received.size() >= n;
            },
            timeout_ms);
        return received;
    }
    QList<QByteArray> take(int n, int timeout_ms = 3000)
    {
        const QList<QByteArray> taken = receive(n, timeout_ms);
        wizard.sim.clear();
        return taken;
    }
    // One datagram from the device, through the module.
    void send(const QByteArray &bytes) { QVERIFY(wizard.sim.say(bytes)); }

    WizardRig wizard;
};

const QList<QByteArray> relayed_queries = {"//rl\r", "//??\r", "//BP\r"};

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
    QVERIFY(s.view().indicator_green());
    QVERIFY(both_groups_enabled(s.view()));
    QVERIFY(s.driver.messages().isEmpty());
    // The three replies, each shown as it came.
    const QString shown = s.view().terminal()->toPlainText();
    QVERIFY(shown.contains("//RL") && shown.contains("Current Hotkey Trigger: ") &&
            shown.contains("//FF"));
    QVERIFY(shown.contains("KM Port Limit: 4"));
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

    QCOMPARE(resolution_indexes(s.view()), QList<int>({10, 0, 8, 9}));
    QCOMPARE(s.view().combo("comboBox_Select_active_port")->currentIndex(), 1);
    const QList<ChannelCell> cells = channel_cells(s.view());
    QCOMPARE(cells.size(), 4);
    for (int channel = 1; channel <= 4; ++channel)
        QCOMPARE(cells[channel - 1].grey, channel == 4);
    // Nothing the program set on its own went back to the device.
    QCOMPARE(s.sim.commands(), QList<QByteArray>({"//rl", "//??", "//BP"}));
}

void TestQueryCycle::device_reports_show_up_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("km");
    QTest::addColumn<int>("usb");
    const auto say = [](const QByteArray &text) {
        return "say " + text.toHex();
    };
    QTest::newRow("**C") << QByteArray("report km 2") << 1 << 0;
    QTest::newRow("**U") << QByteArray("report usb 3") << 0 << 2;
    QTest::newRow("**M sets both") << QByteArray("report mode 3") << 2 << 2;
    QTest::newRow("keyed KM line") << say("Current KM Control: 4\n") << 3 << 0;
    QTest::newRow("keyed KM line with CR LF") << say("Current KM Control: 2\r\n") << 1 << 0;
    QTest::newRow("keyed USB line") << say("Current USB Control: 2\n") << 0 << 1;
    QTest::newRow("keyed USB line needs the colon") << say("Current USB Control 2\n") << 0 << 0;
    QTest::newRow("**C with **CE in the same text") << say("**C2\n**CE 1 9\n") << 0 << 0;
    QTest::newRow("no short form") << say("noise\n") << 0 << 0;
    QTest::newRow("unreadable number is logged, not thrown") << say("**Cx\n") << 0 << 0;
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
    QTRY_COMPARE(s.view().combo("comboBox_KM_Control")->currentIndex(), km);
    QTRY_COMPARE(s.view().combo("comboBox_USB_Control")->currentIndex(), usb);
    QTest::qWait(300);
    QCOMPARE(s.view().combo("comboBox_KM_Control")->currentIndex(), km);
    QCOMPARE(s.view().combo("comboBox_USB_Control")->currentIndex(), usb);
    QVERIFY(s.view().live());
    QVERIFY(s.driver.messages().isEmpty());
    QCOMPARE(s.sim.commands(), QList<QByteArray>()); // not echoed back as a command
}

void TestQueryCycle::refresh_button_is_rate_limited()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QPushButton *refresh = s.view().button("pushButton_Refresh");
    // Replies that come after the 50 ms pause re-enable the button before 1.7 s are up.
    QVERIFY(s.sim.fault("delay 300"));
    s.forget_commands();

    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QVERIFY(!refresh->isEnabled());
    QTRY_COMPARE(settings_queries(s), 1);
    QTRY_VERIFY(refresh->isEnabled()); // by the reply, with the other actions

    // Still within the 1.7 s: the click queries nothing.
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QVERIFY(!refresh->isEnabled());
    QTest::qWait(500);
    QCOMPARE(settings_queries(s), 1);

    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 2500);
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QTRY_COMPARE(settings_queries(s), 2);
}

void TestQueryCycle::receive_buffer_cap_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("km");
    QTest::newRow("1000 characters are kept") << 1000 << 1;
    QTest::newRow("1001 characters are emptied by the next piece") << 1001 << 0;
}

// What the device sends is read as one text until a report in it is taken; past the cap, the
// next piece starts a new text: a report cut there is lost.
void TestQueryCycle::receive_buffer_cap()
{
    QFETCH(int, held);
    QFETCH(int, km);
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QTest::qWait(300);
    QComboBox *list = s.view().combo("comboBox_KM_Control");
    QCOMPARE(list->currentIndex(), 0);
    // A report taken empties what was held.
    QVERIFY(s.sim.say("**U1\n"));
    QTest::qWait(200);
    QVERIFY(s.sim.say(QByteArray(held - 2, 'a') + "**"));
    QTRY_VERIFY(s.view().terminal()->toPlainText().endsWith(QStringLiteral("a**")));
    QVERIFY(s.sim.say("C2\n"));
    QTRY_VERIFY(s.view().terminal()->toPlainText().endsWith(QStringLiteral("**C2\n")));
    QTRY_COMPARE(list->currentIndex(), km);
    QTest::qWait(200);
    QCOMPARE(list->currentIndex(), km);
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
    QTest::newRow("CR LF line ends") << QByteArrayList{"crlf on"} << Outcome::shown;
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

    auto watch = [&](int ms, const std::function<bool()> &until = {}) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && !(until && until()))
            QTest::qWait(10);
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
        QVERIFY(s.driver.messages().isEmpty());
        break;
    case Outcome::error_box:
        watch(25000, [&] { return !s.driver.messages().isEmpty(); });
        QCOMPARE(s.driver.messages(), QStringList{update_error});
        QCOMPARE(settings_queries(s), 6); // the refresh and five retries
        watch(1500);
        QCOMPARE(settings_queries(s), 6);
        QCOMPARE(s.driver.messages().size(), 1);
        break;
    case Outcome::nothing:
        watch(3000);
        QVERIFY(s.driver.messages().isEmpty());
        QCOMPARE(settings_queries(s), 1);
        break;
    }

    // The next good reply puts everything right.
    QVERIFY(s.sim.reset());
    s.driver.clear_messages();
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QTRY_COMPARE_WITH_TIMEOUT(device_mismatch(s), QString(), 8000);
    QTRY_VERIFY(s.view().live());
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
    QTRY_VERIFY_WITH_TIMEOUT(settings_queries(s) >= 2, 4000); // a retry queried again

    // The device answers properly again, still in pieces: a retry reads it.
    QVERIFY(s.sim.fault("off missing"));
    QTRY_COMPARE_WITH_TIMEOUT(device_mismatch(s), QString(), 6000);
    QVERIFY(settings_queries(s) <= 3);
    QTest::qWait(1500);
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
    for (const ChannelCell &cell : channel_cells(s.view()))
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
    const auto cut = [](const QByteArray &text, const QByteArray &before) {
        const qsizetype at = text.indexOf(before);
        return QByteArrayList{text.left(at), text.mid(at)};
    };
    QTest::newRow("replies split over datagrams, inside a line")
        << cut(settings_reply, "ling: Enabled") + cut(status_reply, "Control 4") +
               cut(layout_reply, "06FF")
        << settings_reply + status_reply + layout_reply;
}

void TestQueryCycle::network_replies_update_the_pages()
{
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QByteArray, shown);
    NetworkRig rig;
    QVERIFY(rig.start());
    const WindowView view = rig.view();
    QCOMPARE(rig.take(3), relayed_queries);
    for (const QByteArray &datagram : datagrams)
        rig.send(datagram);

    QTRY_COMPARE(view.combo("comboBox_USB_Control")->currentIndex(), 3);
    QTRY_VERIFY(view.live());
    QCOMPARE(view.combo("comboBox_KM_Control")->currentIndex(), 1);
    QCOMPARE(view.label("label_Current_Hotkey_Trigger_Data")->text(),
             QStringLiteral("Scroll Lock + Scroll Lock"));
    QCOMPARE(view.combo("comboBox_Select_active_port")->currentIndex(), 1);
    QCOMPARE(view.combo("comboBox_Enable_or_Disable_Cursor_Roll")->currentIndex(), 1);
    QCOMPARE(view.combo("comboBox_Select_Display_Mode")->currentIndex(), 1);
    QVERIFY(view.button("pushButton_ON_Beep")->isEnabled() &&
            !view.button("pushButton_OFF_Beep")->isEnabled());
    QCOMPARE(view.label("label_Custom_2")->text(), QStringLiteral("120 080 SLOW MOVE"));
    QCOMPARE(resolution_indexes(view), QList<int>({10, 0, 8, 9}));
    const QList<ChannelCell> cells = channel_cells(view);
    QCOMPARE(cells.size(), 4);
    for (int channel = 1; channel <= 4; ++channel) {
        QCOMPARE(cells[channel - 1].row, 1);
        QCOMPARE(cells[channel - 1].column, channel - 1);
        QCOMPARE(cells[channel - 1].grey, channel == 4);
    }
    QVERIFY(view.indicator_green());
    QVERIFY(both_groups_enabled(view));
    QCOMPARE(view.terminal()->toPlainText(), rig.terminal_before + QString::fromUtf8(shown));

    // Applied once, without a retry.
    QCOMPARE(rig.take(1, 1500), QList<QByteArray>());
    QVERIFY(rig.wizard.driver.messages().isEmpty());
}

void TestQueryCycle::network_missing_reply_waits_then_requeries()
{
    NetworkRig rig;
    QVERIFY(rig.start());
    const WindowView view = rig.view();
    QCOMPARE(rig.take(3), relayed_queries);
    QElapsedTimer since_first;
    since_first.start();
    rig.send(settings_reply);
    rig.send(status_reply);

    // No layout reply: after the wait the update fails and the device is queried again.
    QCOMPARE(rig.take(3, 3000), relayed_queries);
    QVERIFY(since_first.elapsed() >= 900);

    rig.send(settings_reply);
    rig.send(status_reply);
    rig.send(layout_reply);
    QTRY_COMPARE(view.combo("comboBox_USB_Control")->currentIndex(), 3);
    QTRY_VERIFY(view.live());
    const QList<ChannelCell> cells = channel_cells(view);
    QCOMPARE(cells.size(), 4);
    for (const ChannelCell &cell : cells)
        QCOMPARE(cell.row, 1);
    QCOMPARE(rig.take(1, 1500), QList<QByteArray>()); // no further retry
    QVERIFY(rig.wizard.driver.messages().isEmpty());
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
    const WindowView view = rig.view();
    QCOMPARE(rig.take(3), relayed_queries);
    rig.send(settings_reply + status_reply + layout_reply);
    QTRY_VERIFY(view.live());
    QTRY_COMPARE(channel_cells(view).size(), 4);
    QCOMPARE(channel_cells(view).first().row, 1);

    rig.send("Saving horizontal dimension as 4\nSaving vertical dimension as 1\n");
    QCOMPARE(rig.take(1), QList<QByteArray>{"//BP\r"});
    rig.send(reply);
    QTest::qWait(300);
    QTRY_COMPARE(channel_cells(view).first().row, row);
    for (const ChannelCell &cell : channel_cells(view))
        QCOMPARE(cell.row, row);
    QVERIFY(rig.wizard.driver.messages().isEmpty());
    QCOMPARE(rig.take(1, 1200), QList<QByteArray>()); // no full cycle follows
}

QTEST_MAIN(TestQueryCycle)
#include "tst_query_cycle.moc"
