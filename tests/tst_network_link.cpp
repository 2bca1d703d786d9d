// The network link on real UDP sockets, through the simulated modules to the simulated
// device (inside the test namespace): opening with ON, the labels, OFF, reopening, and the
// checks that end the program (in child processes).
#include "app/event_log.h"
#include "support/main_window_probe.h"
#include "support/modal_driver.h"
#include "support/network_checks.h"
#include "support/sim_client.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSerialPort>
#include <QTest>
#include <QUdpSocket>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QString module_a = QStringLiteral("10.99.0.20");
// Nobody holds this address: datagrams to it go nowhere.
const QString nobody = QStringLiteral("10.99.0.99");
// The namespace's LAN side: a host that refuses port 23.
const QString closed_port = QStringLiteral("10.99.0.2");

bool indicator_red(MainWindowProbe p)
{
    auto &ui = p.ui();
    return ui.pushButton_Connection_Indicator->styleSheet().contains("red") &&
           ui.pushButton_ON_Connection->isEnabled() && !ui.pushButton_OFF_Connection->isEnabled();
}

bool groups_disabled(MainWindowProbe p)
{
    const QList<QWidget *> all = p.device_action_widgets() + p.setting_control_widgets();
    return std::none_of(all.begin(), all.end(), [](QWidget *w) { return w->isEnabled(); });
}

// The main window with the network method recorded and no link yet: the start-up wizard
// is closed at once, then the method dialog is run on its own.
class NetworkRig
{
public:
    bool start(const QString &address) { return reset_simulator(sim) && open_window(address); }

    // The window alone, the simulator as it is (child processes share it).
    bool open_window(const QString &address)
    {
        if (!isolated())
            return false;
        driver.then_close();
        window = std::make_unique<KM_Configuration_Tool_Quorin>();
        driver.then_choose(QStringLiteral("radioButton_TCP_IP"),
                           QStringLiteral("pushButton_continue"));
        probe().method_dialog().exec();
        probe().take_method(probe().method_dialog().choice());
        probe().usr_ip() = address;
        window->show();
        return probe().method_dialog().network_method_chosen();
    }

    MainWindowProbe probe() { return MainWindowProbe(*window); }
    void click(const char *name) { ModalDriver::click(window.get(), QString::fromLatin1(name)); }
    bool wait_green()
    {
        return QTest::qWaitFor([this] { return indicator_green(probe()); });
    }
    // ON, then wait until the device's replies have been applied.
    bool connect()
    {
        click("pushButton_ON_Connection");
        return wait_green() && QTest::qWaitFor([this] {
                   return probe().controls_live() && !probe().expect_layout_reply();
               });
    }

    ModalDriver driver;
    SimClient sim;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
};

void say(const char *line)
{
    std::printf("%s %lld\n", line, QDateTime::currentMSecsSinceEpoch());
    std::fflush(stdout);
}

// Child scenarios, run by the test binary itself with "--child NAME". Each prints its steps
// with a time stamp; a warning box prints "box <time> <text>" before the program ends.
int run_child(const char *name)
{
    const QString scenario = QString::fromLatin1(name);
    NetworkRig rig;
    const QString first = scenario == "nobody" || scenario == "wizard-after-on" ? nobody
                          : scenario == "closed"                                ? closed_port
                          : scenario == "empty"                                 ? QString()
                                                                                : module_a;
    if (!rig.open_window(first))
        return 3;
    const auto print_box = [&rig] {
        rig.driver.then_message([](QWidget *w) {
            std::printf("box %lld %s\n", QDateTime::currentMSecsSinceEpoch(),
                        qPrintable(w->findChild<QLabel *>("qt_msgbox_label")->text()));
            std::fflush(stdout);
        });
    };
    if (scenario != "wizard-after-on")
        print_box();

    say("on");
    rig.click("pushButton_ON_Connection");
    if (scenario == "answer-then-off" || scenario == "second-on") {
        if (!rig.wait_green())
            return 4;
        rig.click("pushButton_OFF_Connection");
        say("off");
    }
    if (scenario == "wizard-after-on") {
        // A new link from the wizard: the check belongs to the link the ON opened.
        QTest::qWait(1000);
        rig.driver.then_choose(QStringLiteral("radioButton_RS232"),
                               QStringLiteral("pushButton_continue"));
        rig.click("pushButton_Connection_Settings");
        say("serial");
        print_box();
    }
    if (scenario == "second-on") {
        QTest::qWait(2000);
        rig.probe().usr_ip() = nobody;
        say("on2");
        rig.click("pushButton_ON_Connection");
    }
    QTest::qWait(scenario == "second-on" ? 12000 : 9000);
    say("alive");
    return 0;
}

struct ChildRun
{
    std::unique_ptr<QProcess> process;
    QMap<QByteArray, qint64> stamps; // step -> time
    QByteArray box_text;
    QByteArray output;

    void start(const char *scenario)
    {
        process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), {"--child", scenario});
    }
    void read()
    {
        output += process->readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() >= 2)
                stamps[words[0]] = words[1].toLongLong();
            if (words.size() >= 3 && words[0] == "box")
                box_text = line.mid(line.indexOf(' ', 4) + 1);
        }
    }
    bool has(const char *step)
    {
        read();
        return stamps.contains(step);
    }
    bool finish(int timeout_ms = 30000)
    {
        const bool finished =
            process->state() == QProcess::NotRunning || process->waitForFinished(timeout_ms);
        read();
        return finished && process->exitStatus() == QProcess::NormalExit;
    }
    qint64 between(const char *from, const char *to) const
    {
        return stamps.value(to) - stamps.value(from);
    }
};

} // namespace

class TestNetworkLink : public QObject
{
    Q_OBJECT

private slots:
    void on_opens_the_link_and_queries_the_device();
    void reopening_drops_the_old_socket_first();
    void off_always_shows_disconnected_data();
    void off_always_shows_disconnected();
    void serial_link_replaces_the_network_link();
    void off_in_an_error_box_opened_by_a_datagram();
    void commands_are_single_datagrams_to_port_23();
    void unanswered_links_end_the_program_only_when_silent();
};

void TestNetworkLink::on_opens_the_link_and_queries_the_device()
{
    NetworkRig rig;
    QVERIFY(rig.start(module_a));
    MainWindowProbe p = rig.probe();
    p.open_serial_link(qEnvironmentVariable("KM_SERIAL_PORT").toStdString());
    QCOMPARE(p.serial_open_count(), 1);
    p.ui().textEdit_Main_Terminal->setPlainText(QStringLiteral("old text"));
    QVERIFY(rig.sim.clear());

    rig.click("pushButton_ON_Connection");
    QCOMPARE(p.socket_open_count(), 1);
    QVERIFY(!p.serial_port());
    QCOMPARE(p.serial_open_count(), 0);
    QCOMPARE(p.ui().label_current_Ip->text(), QStringLiteral("  IP: 10.99.0.20"));
    // No IP settings dialog yet: the prefix alone.
    QCOMPARE(p.ui().label_name_of_USR->text(), QStringLiteral("  Name: "));
    QCOMPARE(p.udp_socket()->peerAddress().toString(), module_a);
    QCOMPARE(p.udp_socket()->peerPort(), quint16(23));

    QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
    QVERIFY(rig.wait_green());
    QTRY_VERIFY(p.controls_live() && !p.expect_layout_reply());
    // The terminal was emptied: it starts with the device's first reply.
    QVERIFY(p.ui().textEdit_Main_Terminal->toPlainText().startsWith(QStringLiteral("//RL")));
    QVERIFY(rig.driver.messages().isEmpty());
}

void TestNetworkLink::reopening_drops_the_old_socket_first()
{
    NetworkRig rig;
    QVERIFY(rig.start(module_a));
    MainWindowProbe p = rig.probe();
    QVERIFY(rig.connect());
    QPointer<QUdpSocket> old_socket = p.udp_socket().get();

    rig.sim.fault("silent");
    p.open_network_link();
    QVERIFY(old_socket.isNull());
    QVERIFY(indicator_red(p));
    QVERIFY(!p.is_connected());
    QCOMPARE(p.socket_open_count(), 1);
    QVERIFY(p.udp_socket() && p.udp_socket()->state() == QAbstractSocket::ConnectedState);
    QVERIFY(p.ui().textEdit_Main_Terminal->toPlainText().isEmpty());
}

void TestNetworkLink::off_always_shows_disconnected_data()
{
    QTest::addColumn<bool>("refresh_first");
    QTest::newRow("while connected") << false;
    QTest::newRow("after a refresh, before its reply") << true;
}

void TestNetworkLink::off_always_shows_disconnected()
{
    QFETCH(bool, refresh_first);
    NetworkRig rig;
    QVERIFY(rig.start(module_a));
    MainWindowProbe p = rig.probe();
    QVERIFY(rig.connect());
    if (refresh_first) {
        QVERIFY(rig.sim.fault("silent"));
        rig.click("pushButton_Refresh");
        QVERIFY(!p.is_connected());
        QVERIFY(indicator_green(p));
    }

    rig.click("pushButton_OFF_Connection");
    QVERIFY(indicator_red(p));
    QVERIFY(!p.udp_socket());
    QCOMPARE(p.socket_open_count(), 0);
    QVERIFY(groups_disabled(p));
    QCOMPARE(p.ui().label_current_Ip->text(), QStringLiteral("  IP: 10.99.0.20"));

    // Nothing goes out any more; ON opens the link again.
    QVERIFY(rig.sim.ok("fault off") && rig.sim.clear());
    std::string command = "//B1";
    p.send_command(command);
    QTest::qWait(200);
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
    rig.click("pushButton_ON_Connection");
    QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
    QVERIFY(rig.wait_green());
    QVERIFY(rig.driver.messages().isEmpty());
}

void TestNetworkLink::serial_link_replaces_the_network_link()
{
    NetworkRig rig;
    QVERIFY(rig.start(module_a));
    MainWindowProbe p = rig.probe();
    QVERIFY(rig.connect());
    QPointer<QUdpSocket> socket = p.udp_socket().get();

    p.open_serial_link(qEnvironmentVariable("KM_SERIAL_PORT").toStdString());
    QVERIFY(socket.isNull());
    QCOMPARE(p.socket_open_count(), 0);
    QCOMPARE(p.serial_open_count(), 1);
    QVERIFY(groups_disabled(p));
}

void TestNetworkLink::off_in_an_error_box_opened_by_a_datagram()
{
    NetworkRig rig;
    QVERIFY(rig.start(module_a));
    MainWindowProbe p = rig.probe();
    QVERIFY(rig.connect());
    QPointer<QUdpSocket> socket = p.udp_socket().get();

    // No update applies: the sixth failure opens the error box from the socket's ready-read,
    // where the last reply of the cycle came in, and OFF is pressed while the box is open.
    QVERIFY(rig.sim.fault("missing C2"));
    // The box keeps running its loop for a while after OFF.
    bool socket_alive_in_box = false;
    rig.driver.then_message([&](QWidget *) {
        p.ui().pushButton_OFF_Connection->click();
        QVERIFY(!p.udp_socket());
        QTest::qWait(100);
        socket_alive_in_box = !socket.isNull();
    });
    rig.click("pushButton_Refresh");
    QVERIFY(rig.driver.wait_done(20000));
    QCOMPARE(rig.driver.messages(), QStringList{QStringLiteral("Setting data from XNT error")});
    QVERIFY(socket_alive_in_box); // released at once, deleted only after its signal
    QTRY_VERIFY(socket.isNull());
    QVERIFY(!p.udp_socket());
    QCOMPARE(p.socket_open_count(), 0);
    QVERIFY(indicator_red(p));
    QVERIFY(groups_disabled(p));

    // Nothing goes out any more; ON opens the link again.
    QVERIFY(rig.sim.ok("fault off") && rig.sim.clear());
    std::string command = "//B1";
    p.send_command(command);
    QTest::qWait(200);
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
    rig.click("pushButton_ON_Connection");
    QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
    QVERIFY(rig.wait_green());
    QCOMPARE(p.socket_open_count(), 1);
}

void TestNetworkLink::commands_are_single_datagrams_to_port_23()
{
    NetworkRig rig;
    QVERIFY(rig.start(module_a));
    MainWindowProbe p = rig.probe();
    QVERIFY(rig.connect());
    QVERIFY(rig.sim.clear());

    p.ui().comboBox_KM_Control->setCurrentIndex(
        p.ui().comboBox_KM_Control->currentIndex() == 2 ? 3 : 2);
    const QByteArray expected =
        "//c" + QByteArray::number(p.ui().comboBox_KM_Control->currentIndex() + 1) + "\r";
    QTRY_COMPARE(rig.sim.datagrams(), QList<QByteArray>{expected});
    QTest::qWait(200);
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>{expected});
}

void TestNetworkLink::unanswered_links_end_the_program_only_when_silent()
{
    const QString warning = QStringLiteral("Check if the device is on the same network as the PC");
    SimClient sim;
    QVERIFY(reset_simulator(sim));
    ChildRun nobody_there, closed, answered, empty_address, superseded, silent_device;
    nobody_there.start("nobody");
    closed.start("closed");
    answered.start("answer-then-off");
    empty_address.start("empty");
    // The device answers the last sender: the scenarios that talk to it take turns.
    QTRY_VERIFY_WITH_TIMEOUT(answered.has("off"), 10000);
    superseded.start("second-on");
    QTRY_VERIFY_WITH_TIMEOUT(superseded.has("on2"), 10000);
    // From here on the device answers nobody, on either link.
    QVERIFY(sim.fault("silent"));
    silent_device.start("silent");
    ChildRun wizard_after_on;
    wizard_after_on.start("wizard-after-on");

    // The socket cannot connect to an empty address: ended at once.
    QVERIFY(empty_address.finish());
    QCOMPARE(empty_address.process->exitCode(), 1);
    QCOMPARE(empty_address.box_text, QByteArray("No connection"));
    QVERIFY(!empty_address.stamps.contains("alive"));

    // No answer since ON: the warning after 7 s, exit code 1.
    for (ChildRun *run : {&nobody_there, &closed, &silent_device}) {
        QVERIFY(run->finish());
        QCOMPARE(run->process->exitCode(), 1);
        QCOMPARE(run->box_text, warning.toUtf8());
        QVERIFY2(run->between("on", "box") >= 6900, run->output.constData());
        QVERIFY2(run->between("on", "box") < 8500, run->output.constData());
    }

    // ON, a reply, OFF within 7 s: still running after the check.
    QVERIFY(answered.finish());
    QCOMPARE(answered.process->exitCode(), 0);
    QVERIFY(answered.stamps.contains("alive"));
    QVERIFY(answered.box_text.isEmpty());

    // The wizard's serial link replaced the link of the ON: its check lapsed.
    QVERIFY(wizard_after_on.finish());
    QCOMPARE(wizard_after_on.process->exitCode(), 0);
    QVERIFY(wizard_after_on.box_text.isEmpty());

    // A second ON supersedes the first one's check: 7 s after the second, not the first.
    QVERIFY(superseded.finish());
    QCOMPARE(superseded.process->exitCode(), 1);
    QCOMPARE(superseded.box_text, warning.toUtf8());
    QVERIFY2(superseded.between("on2", "box") >= 6900, superseded.output.constData());
    QVERIFY(sim.ok("fault off"));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return run_child(argv[2]);
    TestNetworkLink test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_network_link.moc"
