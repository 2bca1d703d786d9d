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
    QVERIFY(session.settings().buzzer);

    QVERIFY(sim.set_all({"buzzer off"}) && sim.clear());
    QSignalSpy finished(&session, &DeviceSession::update_finished);
    session.query_settings();
    QTRY_VERIFY_WITH_TIMEOUT(!session.settings().buzzer, 3000);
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
    QCOMPARE(file.skipped, std::vector<int>{8});
    QSignalSpy stage_two(&session, &DeviceSession::stage_two_sent);
    session.apply_settings_file(file);
    QVERIFY(sim.wait_for_commands(int(typical_stage_one.size()) - 1));
    QList<QByteArray> expected = typical_stage_one;
    expected.removeAll("//MM C4 400 400 TURBO");
    QCOMPARE(sim.commands(), expected);
    QVERIFY(stage_two.wait(3000));
    QCOMPARE(stage_two.first().first().value<std::vector<int>>(), std::vector<int>{8});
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

QTEST_GUILESS_MAIN(TestDeviceSession)
#include "tst_device_session.moc"
