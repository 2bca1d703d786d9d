// The device session against the simulated device, without a window: the query cycle on
// both links, the settings query of a save alone, and the two-stage apply of a file.
#include "session/device_session.h"
#include "settingsfile/settings_document.h"
#include "support/sample_settings.h"
#include "support/sim_client.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

using Commands = QList<QByteArray>;

// The simulated module of this test (see tests/CMakeLists.txt).
const QString module_address = QStringLiteral("10.99.0.20");

Commands without_layout_queries(Commands commands)
{
    commands.removeAll("//BP");
    return commands;
}

// The file's text without the lines that start with one of the labels.
QByteArray without_entries(const QByteArray &file, const QByteArrayList &labels)
{
    QByteArray kept;
    for (const QByteArray &line : file.split('\n')) {
        if (!line.isEmpty() && std::none_of(labels.begin(), labels.end(), [&](const QByteArray &l) {
                return line.startsWith(l);
            }))
            kept += line + '\n';
    }
    return kept;
}

QByteArray saved(const DeviceSession &session)
{
    return QByteArray::fromStdString(settings_file_text(session.settings()));
}

} // namespace

class TestDeviceSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void update_reads_the_device_data();
    void update_reads_the_device();
    void settings_query_alone_data();
    void settings_query_alone();
    void apply_sends_two_stages_data();
    void apply_sends_two_stages();
    void custom_resolutions_with_the_devices_names();
    void closed_in_a_loop_run_from_a_reply_data();
    void closed_in_a_loop_run_from_a_reply();
    void stage_two_only_to_the_link_of_stage_one();
    void silent_device_gives_up_after_retries();
    void reply_missing_a_key_keeps_the_rest_data();
    void reply_missing_a_key_keeps_the_rest();
    void replies_with_odd_framing_data();
    void replies_with_odd_framing();
    void resolution_report_then_channel_report_data();
    void resolution_report_then_channel_report();
    void layout_submit_and_the_port_limit_data();
    void layout_submit_and_the_port_limit();
    void no_answer_notice_only_while_silent_data();
    void no_answer_notice_only_while_silent();
    void close_reports_the_link_closed_data();
    void close_reports_the_link_closed();
    void new_link_starts_afresh();
    void connected_until_the_link_closes_data();
    void connected_until_the_link_closes();
    void vanished_port_is_a_lost_link();
    void custom_submit_waits_for_its_update();

private:
    void links();
    bool open(DeviceSession &session, bool network);
    bool update(DeviceSession &session, int timeout_ms = 8000);

    SimClient sim;
};

void TestDeviceSession::initTestCase()
{
    if (qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1"))
        QFAIL("not inside scripts/ns-run: refusing to open a serial port");
    QVERIFY(!qEnvironmentVariable("KM_SERIAL_PORT").isEmpty());
}

void TestDeviceSession::init()
{
    QVERIFY(sim.reset());
}

void TestDeviceSession::links()
{
    QTest::addColumn<bool>("network");
    QTest::newRow("serial") << false;
    QTest::newRow("network") << true;
}

bool TestDeviceSession::open(DeviceSession &session, bool network)
{
    return network ? session.open_network(module_address)
                   : session.open_serial(qEnvironmentVariable("KM_SERIAL_PORT"));
}

bool TestDeviceSession::update(DeviceSession &session, int timeout_ms)
{
    QSignalSpy finished(&session, &DeviceSession::update_finished);
    session.refresh();
    return finished.wait(timeout_ms) && finished.first().first().toBool();
}

void TestDeviceSession::update_reads_the_device_data()
{
    links();
}

void TestDeviceSession::update_reads_the_device()
{
    QFETCH(bool, network);
    QVERIFY(sim.set_all(typical_device_settings));
    DeviceSession session;
    QSignalSpy connection(&session, &DeviceSession::connection_changed);
    QSignalSpy changed(&session, &DeviceSession::settings_changed);
    QVERIFY(open(session, network));
    QVERIFY(update(session));
    QVERIFY(session.connected());
    QCOMPARE(connection.count(), 1);
    QVERIFY(!changed.isEmpty());
    QVERIFY(changed.last().first().value<DeviceSettings>() == session.settings());
    QCOMPARE(QByteArray::fromStdString(settings_file_text(session.settings())),
             typical_settings_file);
    QCOMPARE(without_layout_queries(sim.commands()), (Commands{"//rl", "//??"}));
}

void TestDeviceSession::settings_query_alone_data()
{
    links();
}

void TestDeviceSession::settings_query_alone()
{
    QFETCH(bool, network);
    QVERIFY(sim.set_all(typical_device_settings));
    DeviceSession session;
    QVERIFY(open(session, network));
    QVERIFY(update(session));
    QCOMPARE(session.settings().buzzer, Toggle::on);

    QVERIFY(sim.set_all({"buzzer off"}) && sim.clear());
    QSignalSpy finished(&session, &DeviceSession::update_finished);
    session.query_settings();
    QTRY_COMPARE_WITH_TIMEOUT(session.settings().buzzer, Toggle::off, 3000);
    // Its reply is taken alone: no update of the three replies, no retry that queries again.
    QTest::qWait(2500);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(sim.commands(), Commands{"//rl"});
    QCOMPARE(session.settings().km_control, 3); // the status it did not ask for is kept
}

void TestDeviceSession::apply_sends_two_stages_data()
{
    links();
}

void TestDeviceSession::apply_sends_two_stages()
{
    QFETCH(bool, network);
    DeviceSession session;
    QVERIFY(open(session, network));
    QVERIFY(update(session));
    QVERIFY(sim.clear());

    const SettingsFileReading file = read_settings_text(typical_settings_file.toStdString());
    QSignalSpy stage_two(&session, &DeviceSession::stage_two_sent);
    QSignalSpy messages(&session, &DeviceSession::message);
    QSignalSpy changed(&session, &DeviceSession::settings_changed);
    const DeviceSettings before = session.settings();
    session.apply_settings_file(file);
    QCOMPARE(session.apply_state(), DeviceSession::Apply::stage_two_due);
    // The settings hold what the device was told, stage by stage.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(session.settings().km_control, 3);
    QCOMPARE(session.settings().resolutions, (std::array<int, 4>{11, 1, 9, 10}));
    QCOMPARE(session.settings().usb_control, before.usb_control);
    QCOMPARE(session.settings().buzzer, before.buzzer);
    QVERIFY(sim.wait_for_commands(int(typical_stage_one.size())));
    QCOMPARE(sim.commands(), typical_stage_one);
    QVERIFY(stage_two.wait(3000));
    QCOMPARE(session.apply_state(), DeviceSession::Apply::applied);
    QCOMPARE(changed.count(), 2);
    QVERIFY(settings_differences(file, session.settings()).empty());
    QVERIFY(sim.wait_for_commands(int(typical_stage_one.size() + typical_stage_two.size())));
    QCOMPARE(without_layout_queries(sim.commands()), typical_stage_one + typical_stage_two);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().at(1).toString(), QStringLiteral("Settings file applied"));

    QTest::qWait(1500); // the device stores the layout
    QVERIFY(update(session));
    QVERIFY(settings_differences(file, session.settings()).empty());
}

void TestDeviceSession::custom_resolutions_with_the_devices_names()
{
    DeviceSession session;
    QVERIFY(open(session, false));
    QVERIFY(update(session));
    QVERIFY(session.settings().has_custom_items());
    QVERIFY(sim.clear());
    // Slot 4's command is refused; the device's own fourth name keeps the custom items.
    std::string text = typical_settings_file.toStdString();
    const std::string slot = "//MM C4 400 400 TURBO";
    text.replace(text.find(slot), slot.size(), "//MM C4 5");
    const SettingsFileReading file = read_settings_text(text);
    QCOMPARE(file.skipped, std::vector<SettingsEntry>{SettingsEntry::custom_slot_4});
    QSignalSpy stage_two(&session, &DeviceSession::stage_two_sent);
    session.apply_settings_file(file);
    QVERIFY(sim.wait_for_commands(int(typical_stage_one.size()) - 1));
    QList<QByteArray> expected = typical_stage_one;
    expected.removeAll("//MM C4 400 400 TURBO");
    QCOMPARE(sim.commands(), expected);
    QVERIFY(stage_two.wait(3000));
    QCOMPARE(stage_two.first().first().value<std::vector<SettingsEntry>>(),
             std::vector<SettingsEntry>{SettingsEntry::custom_slot_4});
}

void TestDeviceSession::closed_in_a_loop_run_from_a_reply_data()
{
    links();
}

void TestDeviceSession::closed_in_a_loop_run_from_a_reply()
{
    QFETCH(bool, network);
    DeviceSession session;
    QVERIFY(open(session, network));
    // As a box opened from a reply does: its own loop runs, and the link closes in it.
    bool closed = false;
    connect(&session, &DeviceSession::received, this, [&] {
        if (std::exchange(closed, true))
            return;
        QEventLoop box;
        QTimer::singleShot(20, &box, [&] { session.close(); });
        QTimer::singleShot(200, &box, &QEventLoop::quit);
        box.exec();
    });
    session.refresh();
    QVERIFY(QTest::qWaitFor([&] { return closed; }, 3000));
    QTest::qWait(300);
    QVERIFY(!session.link_open());
}

void TestDeviceSession::stage_two_only_to_the_link_of_stage_one()
{
    DeviceSession session;
    QVERIFY(open(session, false));
    QVERIFY(update(session));
    QVERIFY(sim.clear());
    QSignalSpy failures(&session, &DeviceSession::failure);
    QSignalSpy stage_two(&session, &DeviceSession::stage_two_sent);
    session.apply_settings_file(read_settings_text(typical_settings_file.toStdString()));
    QVERIFY(sim.wait_for_commands(int(typical_stage_one.size())));
    // Another link to the same port before stage two: it is meant for the first link only.
    QVERIFY(open(session, false));
    QVERIFY(failures.wait(3000));
    QCOMPARE(failures.first().first().value<DeviceSession::Failure>(),
             DeviceSession::Failure::stage_two_dropped);
    QCOMPARE(stage_two.count(), 0);
    QCOMPARE(session.apply_state(), DeviceSession::Apply::dropped);
    QTest::qWait(200);
    QCOMPARE(sim.commands(), typical_stage_one);
}

void TestDeviceSession::silent_device_gives_up_after_retries()
{
    DeviceSession session;
    QVERIFY(open(session, true));
    QVERIFY(sim.fault("missing C2"));
    QSignalSpy finished(&session, &DeviceSession::update_finished);
    QSignalSpy messages(&session, &DeviceSession::message);
    session.refresh();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(messages.first().at(1).toString(), QStringLiteral("Setting data from XNT error"));
    // The first cycle and five retries.
    QCOMPARE(sim.commands().count("//rl"), 6);
    QVERIFY(sim.fault("off"));
}

void TestDeviceSession::reply_missing_a_key_keeps_the_rest_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("retried");         // the cycle is asked again, then given up
    QTest::addColumn<QByteArrayList>("unset"); // entries a save then leaves out
    const QByteArrayList resolutions = {"Resolution channel"};
    for (const bool network : {false, true}) {
        const char *link = network ? "network" : "serial";
        QTest::addRow("%s, no Channels resolution:", link)
            << network << QByteArray("Channels resolution:") << true << resolutions;
        QTest::addRow("%s, no mouse mode", link)
            << network << QByteArray("KM tracking mode:") << false << QByteArrayList{"Mouse Mode"};
    }
}

// A device whose replies lack a line from the start: everything else it said is taken, the
// setting of that line stays unknown and a save leaves it out; a later full reply fills it in.
void TestDeviceSession::reply_missing_a_key_keeps_the_rest()
{
    QFETCH(bool, network);
    QFETCH(QByteArray, line);
    QFETCH(bool, retried);
    QFETCH(QByteArrayList, unset);
    QVERIFY(sim.set_all(typical_device_settings));
    QVERIFY(sim.fault("missing " + line));
    DeviceSession session;
    QVERIFY(open(session, network));
    QSignalSpy finished(&session, &DeviceSession::update_finished);
    QSignalSpy messages(&session, &DeviceSession::message);
    session.refresh();
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.first().first().toBool(), !retried);
    QCOMPARE(sim.commands().count("//rl"), retried ? 6 : 1);
    QCOMPARE(messages.size(), retried ? 1 : 0);
    if (retried)
        QCOMPARE(messages.first().at(1).toString(), QStringLiteral("Setting data from XNT error"));
    QCOMPARE(saved(session), without_entries(typical_settings_file, unset));

    QVERIFY(sim.fault("off"));
    QVERIFY(update(session));
    QCOMPARE(saved(session), typical_settings_file);
}

void TestDeviceSession::replies_with_odd_framing_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<QByteArray>("fault");
    for (const bool network : {false, true}) {
        const char *link = network ? "network" : "serial";
        QTest::addRow("%s, CR LF line ends", link) << network << QByteArray("crlf on");
        // Over the network each piece is a datagram of its own.
        QTest::addRow("%s, each reply in two pieces", link) << network << QByteArray("split 2 0");
        QTest::addRow("%s, each reply in three pieces apart", link)
            << network << QByteArray("split 3 40");
    }
}

// However the device frames its lines and its replies, the settings are read whole, the
// query cycle and the settings query of a save alike.
void TestDeviceSession::replies_with_odd_framing()
{
    QFETCH(bool, network);
    QFETCH(QByteArray, fault);
    QVERIFY(sim.set_all(typical_device_settings));
    QVERIFY(sim.fault(fault));
    DeviceSession session;
    QVERIFY(open(session, network));
    QVERIFY(update(session));
    QCOMPARE(saved(session), typical_settings_file);
    QCOMPARE(session.settings().custom_name(0), std::string("SLOW"));
    QCOMPARE(sim.commands().count("//rl"), 1); // no retry

    QVERIFY(sim.set_all({"buzzer off", "rolling off", "slot 1 60 60 CRAWL"}));
    session.query_settings();
    QTRY_COMPARE_WITH_TIMEOUT(session.settings().slot_texts[0], std::string("060 060 CRAWL"), 3000);
    QCOMPARE(session.settings().buzzer, Toggle::off);
    QCOMPARE(session.settings().cursor_rolling, Toggle::off);
    QVERIFY(sim.fault("off"));
}

void TestDeviceSession::resolution_report_then_channel_report_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("km");
    QTest::newRow("a channel report after a resolution report")
        << QByteArrayList{"**CE 1 9\n", "**C4\n"} << 4;
    QTest::newRow("a channel report before one") << QByteArrayList{"**C4\n", "**CE 1 9\n"} << 4;
    QTest::newRow("both in one text: the resolution report hides it")
        << QByteArrayList{"**CE 1 9\n**C4\n"} << 3;
    QTest::newRow("two resolution reports, then a channel report")
        << QByteArrayList{"**CE 1 9\n", "**CE 2 4\n", "**C2\n"} << 2;
}

// What the device reports on its own over the serial line is read from what is held since
// the last report taken: a resolution report is taken as well and hides nothing later.
void TestDeviceSession::resolution_report_then_channel_report()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, km);
    QVERIFY(sim.set("km", "3"));
    DeviceSession session;
    QVERIFY(open(session, false));
    QVERIFY(update(session));
    QCOMPARE(session.settings().km_control, 3);
    QSignalSpy received(&session, &DeviceSession::received);
    for (const QByteArray &piece : pieces) {
        const int before = received.count();
        QVERIFY(sim.say(piece));
        QTRY_VERIFY(received.count() > before);
    }
    QTest::qWait(100);
    QCOMPARE(session.settings().km_control, km);
}

void TestDeviceSession::layout_submit_and_the_port_limit_data()
{
    QTest::addColumn<QByteArrayList>("faults");
    QTest::addColumn<Commands>("sent");
    const QByteArray layout = "//FF01B05FF02B06FF03B07FF04B08";
    QTest::newRow("three ports: all on while it is stored")
        << QByteArrayList{} << Commands{"//D4", layout, "//D3"};
    QTest::newRow("limit never reported: left alone")
        << QByteArrayList{"missing KM Port Limit:"} << Commands{layout};
}

void TestDeviceSession::layout_submit_and_the_port_limit()
{
    QFETCH(QByteArrayList, faults);
    QFETCH(Commands, sent);
    QVERIFY(sim.set("port_limit", "3"));
    for (const QByteArray &fault : faults)
        QVERIFY(sim.fault(fault));
    DeviceSession session;
    QVERIFY(open(session, false));
    QVERIFY(update(session));
    QVERIFY(sim.clear());
    QVERIFY(session.submit_layout(ChannelLayout{{{1, 0}, {1, 1}, {1, 2}, {1, 3}}}));
    QVERIFY(sim.wait_for_commands(int(sent.size())));
    QTest::qWait(200);
    QCOMPARE(without_layout_queries(sim.commands()), sent);
    QVERIFY(sim.fault("off"));
}

void TestDeviceSession::no_answer_notice_only_while_silent_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("the device answers") << false;
    QTest::newRow("the device is silent") << true;
}

// The first queries on a newly opened port are noted when unanswered, and only then.
void TestDeviceSession::no_answer_notice_only_while_silent()
{
    QFETCH(bool, silent);
    if (silent)
        QVERIFY(sim.fault("silent"));
    DeviceSession session;
    QSignalSpy notices(&session, &DeviceSession::port_silent);
    QSignalSpy received(&session, &DeviceSession::received);
    QVERIFY(open(session, false));
    session.refresh();
    QTest::qWait(3500);
    QCOMPARE(session.connected(), !silent);
    QCOMPARE(notices.count(), silent ? 1 : 0);
    QString shown;
    for (const QList<QVariant> &piece : received)
        shown += piece.first().toString();
    QCOMPARE(shown.contains(QStringLiteral("no answer"), Qt::CaseInsensitive), silent);
    QVERIFY(sim.fault("off"));
}

void TestDeviceSession::close_reports_the_link_closed_data()
{
    links();
}

void TestDeviceSession::close_reports_the_link_closed()
{
    QFETCH(bool, network);
    DeviceSession session;
    QVERIFY(open(session, network));
    QVERIFY(update(session));
    QSignalSpy connection(&session, &DeviceSession::connection_changed);
    session.close();
    QCOMPARE(connection.count(), 1);
    QCOMPARE(connection.first().first().toBool(), false);
    QVERIFY(!session.connected() && !session.link_open());
    // Closing what is closed reports nothing.
    session.close();
    QCOMPARE(connection.count(), 1);
}

// Another link is another device until it answers: not connected, nothing of what the
// last link held back read with what the new one brings.
void TestDeviceSession::new_link_starts_afresh()
{
    QVERIFY(sim.set("km", "3"));
    DeviceSession session;
    QSignalSpy connection(&session, &DeviceSession::connection_changed);
    QVERIFY(open(session, false));
    QVERIFY(update(session));
    QCOMPARE(connection.count(), 1);
    QSignalSpy received(&session, &DeviceSession::received);
    QVERIFY(sim.say("**"));
    QTRY_COMPARE(received.count(), 1);

    // The device answered on the link that closed: whoever shows the connection hears so.
    QVERIFY(open(session, false));
    QVERIFY(!session.connected());
    QCOMPARE(connection.count(), 2);
    QCOMPARE(connection.last().first().toBool(), false);
    QVERIFY(sim.say("C2\n"));
    QTRY_COMPARE(received.count(), 2);
    QTest::qWait(100);
    QCOMPARE(session.settings().km_control, 3);

    QVERIFY(update(session));
    QVERIFY(session.connected());
    QCOMPARE(connection.count(), 3);
    QCOMPARE(connection.last().first().toBool(), true);
}

void TestDeviceSession::connected_until_the_link_closes_data()
{
    links();
}

// One meaning of connected: a refresh asks the device again but leaves the connection as it
// is; the method and the module stay known once the link closes, for ON to open it again.
void TestDeviceSession::connected_until_the_link_closes()
{
    QFETCH(bool, network);
    DeviceSession session;
    QCOMPARE(session.method(), DeviceSession::Method::none);
    QVERIFY(open(session, network));
    QVERIFY(update(session));
    QSignalSpy connection(&session, &DeviceSession::connection_changed);
    QSignalSpy answered(&session, &DeviceSession::answered);
    session.refresh();
    QVERIFY(session.connected() && session.update_pending());
    QTRY_VERIFY(!session.update_pending());
    QCOMPARE(answered.count(), 1);
    QCOMPARE(connection.count(), 0);

    session.close();
    QVERIFY(!session.connected());
    QCOMPARE(session.method(),
             network ? DeviceSession::Method::network : DeviceSession::Method::serial);
    QCOMPARE(session.module().has_value(), network);
    if (network)
        QCOMPARE(session.module()->address, module_address);
}

// A serial port the system no longer lists is a lost link, with the reason on the session's
// port problem; a network link is not the serial list's business.
void TestDeviceSession::vanished_port_is_a_lost_link()
{
    DeviceSession session;
    QVERIFY(open(session, true));
    session.ports_listed({});
    QVERIFY(session.link_open());

    QVERIFY(open(session, false));
    QVERIFY(update(session));
    QSignalSpy failure(&session, &DeviceSession::failure);
    QSignalSpy connection(&session, &DeviceSession::connection_changed);
    session.ports_listed({session.where()});
    QVERIFY(session.link_open());
    const QString port = session.where();
    session.ports_listed({QStringLiteral("ttyS9")});
    QVERIFY(!session.link_open() && !session.connected());
    QCOMPARE(failure.count(), 1);
    QCOMPARE(failure.first().first().value<DeviceSession::Failure>(),
             DeviceSession::Failure::link_lost);
    QVERIFY(session.port_problem().contains(QStringLiteral("the port is no longer there")));
    QVERIFY(session.port_problem().contains(port));
    QCOMPARE(connection.count(), 1);
    QCOMPARE(connection.first().first().toBool(), false);
    // Closed on purpose, a serial link has no problem to tell.
    QVERIFY(open(session, false));
    session.close();
    QVERIFY(session.port_problem().isEmpty());
}

// A submit waits for the update that reads the last one back; what is wrong is always said.
void TestDeviceSession::custom_submit_waits_for_its_update()
{
    DeviceSession session;
    QVERIFY(open(session, false));
    QVERIFY(update(session));
    QSignalSpy messages(&session, &DeviceSession::message);
    QSignalSpy finished(&session, &DeviceSession::update_finished);
    QVERIFY(session.submit_custom_slot(1, "100", "100", "ONE"));
    QVERIFY(!session.submit_custom_slot(2, "200", "200", "TWO"));
    QCOMPARE(messages.count(), 0);
    QVERIFY(!session.submit_custom_slot(2, "900", "200", "TWO"));
    QCOMPARE(messages.count(), 1);
    QVERIFY(finished.wait(8000));
    QVERIFY(session.submit_custom_slot(2, "200", "200", "TWO"));
}

QTEST_GUILESS_MAIN(TestDeviceSession)
#include "tst_device_session.moc"
