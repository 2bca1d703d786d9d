// The network link on real UDP sockets, through the simulated modules to the simulated
// device (inside the test namespace): opening with ON, the labels, OFF, reopening, and the
// checks that end the program (in child processes).
#include "log/event_log.h"
#include "support/modal_driver.h"
#include "support/network_checks.h"
#include "support/sim_client.h"
#include "support/window_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The modules as tests/CMakeLists.txt starts them: A relays to the device; the others are
// moved away or restarted by the scenarios that need a link to nowhere.
const QString module_a = QStringLiteral("10.99.0.20");
const QString module_nobody = QStringLiteral("10.99.0.21");
const QString module_wizard = QStringLiteral("10.99.0.22");
const QString module_closed = QStringLiteral("10.99.0.23");

bool indicator_red(const WindowView &view)
{
    return view.button("pushButton_Connection_Indicator")->styleSheet().contains("red") &&
           view.button("pushButton_ON_Connection")->isEnabled() &&
           !view.button("pushButton_OFF_Connection")->isEnabled();
}

bool groups_disabled(const WindowView &view)
{
    const QList<QWidget *> all = view.device_actions() + view.setting_controls();
    return std::none_of(all.begin(), all.end(), [](QWidget *w) { return w->isEnabled(); });
}

// A change of KM Control as something other than the user makes it: the list is disabled
// while no link is open, but a change still runs its handler.
void change_km_control(const WindowView &view)
{
    QComboBox *km = view.combo("comboBox_KM_Control");
    km->setCurrentIndex(km->currentIndex() == 1 ? 2 : 1);
}

// The IP settings dialog's Apply IP with the settings as read: the module restarts, and
// the dialog's search for it again ends with its message.
void apply_ip_unchanged(QWidget *dialog, ModalDriver &driver)
{
    auto *apply = dialog->findChild<QWidget *>(QStringLiteral("pushButton_Apply_IP"));
    [[maybe_unused]] const bool read = QTest::qWaitFor([&] { return apply->isEnabled(); }, 20000);
    const int before = int(driver.messages().size());
    ModalDriver::click(dialog, QStringLiteral("pushButton_Apply_IP"));
    [[maybe_unused]] const bool applied = QTest::qWaitFor(
        [&] { return driver.messages().size() > before && apply->isEnabled(); }, 30000);
}

// The main window after the connection wizard's network branch: the module at `address`
// chosen from the search, logged into (every module takes admin/admin), its IP settings
// confirmed with Connect.
class NetworkRig
{
public:
    bool start() { return reset_simulator(sim) && open_window(module_a) && wait_live(); }

    // The window alone, the simulator as it is (child processes share it).
    bool open_window(const QString &address,
                     const std::function<void(QWidget *)> &before_connect = {})
    {
        if (!isolated())
            return false;
        queue_network(address, before_connect);
        window = std::make_unique<KM_Configuration_Tool_Quorin>();
        window->show();
        return shows_module(address);
    }

    // The wizard again from its button, to the module at `address`.
    bool rerun(const QString &address)
    {
        queue_network(address, {});
        click("pushButton_Connection_Settings");
        return shows_module(address);
    }

    WindowView view() { return WindowView(*window); }
    void click(const char *name) { ModalDriver::click(window.get(), QString::fromLatin1(name)); }
    bool wait_green()
    {
        return QTest::qWaitFor([this] { return indicator_green(view()); });
    }
    // Until the device's replies have been applied.
    bool wait_live() { return wait_green() && view().wait_until_live(); }
    // ON, then wait until the device's replies have been applied.
    bool connect()
    {
        click("pushButton_ON_Connection");
        return wait_live();
    }

    ModalDriver driver;
    SimClient sim;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;

private:
    void queue_network(const QString &address, const std::function<void(QWidget *)> &before_connect)
    {
        driver.then_choose(QStringLiteral("radioButton_TCP_IP"),
                           QStringLiteral("pushButton_continue"));
        driver.then([address](QWidget *w) { continue_with_module(w, address); });
        driver.then([](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_username"))->setText("admin");
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText("admin");
            ModalDriver::click(w, QStringLiteral("pushButton_ip_allocation"));
        });
        driver.then([before_connect](QWidget *w) {
            if (before_connect)
                before_connect(w);
            ModalDriver::click(w, QStringLiteral("pushButton_Connect"));
        });
    }
    // Every dialog was answered, and the window shows the chosen module.
    bool shows_module(const QString &address)
    {
        return driver.done() &&
               view().label("label_current_Ip")->text() == QStringLiteral("  IP: ") + address;
    }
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
    const QString address = scenario == "nobody"            ? module_nobody
                            : scenario == "wizard-after-on" ? module_wizard
                            : scenario == "closed"          ? module_closed
                                                            : module_a;
    std::function<void(QWidget *)> before_connect;
    // Restarting, the module holds its address with nothing listening on port 23 there.
    if (scenario == "closed")
        before_connect = [&rig](QWidget *w) {
            apply_ip_unchanged(w, rig.driver);
        };
    if (!rig.open_window(address, before_connect))
        return 3;
    // The device answers the wizard's link of these (the others start once it is silent, or
    // restart their module): closed, so that ON opens the link of the check.
    if (scenario == "nobody" || scenario == "answer-then-off" || scenario == "second-on") {
        if (!rig.wait_green())
            return 4;
        rig.click("pushButton_OFF_Connection");
    }
    if (scenario == "nobody" || scenario == "wizard-after-on") {
        // The module moves away: nobody holds the address of the link any more.
        SimClient sim;
        const QByteArray n = scenario == "nobody" ? "1" : "2";
        if (!sim.ok("usr set " + n + " ip 10.99.0.9" + n))
            return 5;
    }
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
        // The device is silent by now (the parent waits for "off").
        QTest::qWait(2000);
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
    bool finish(int timeout_ms = 60000)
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
    void reopening_drops_the_old_link_first();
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
    QVERIFY(rig.start());
    const WindowView view = rig.view();
    rig.click("pushButton_OFF_Connection");
    QVERIFY(indicator_red(view));
    view.terminal()->setPlainText(QStringLiteral("old text"));
    QTest::qWait(200);
    QVERIFY(rig.sim.clear());

    rig.click("pushButton_ON_Connection");
    QCOMPARE(view.label("label_current_Ip")->text(), QStringLiteral("  IP: 10.99.0.20"));
    QCOMPARE(view.label("label_name_of_USR")->text(), QStringLiteral("  Name: Hall-A"));
    // The queries reach the device through the module's port 23.
    QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
    QVERIFY(rig.wait_live());
    // The terminal was emptied: it starts with the device's first reply.
    QVERIFY(view.terminal()->toPlainText().startsWith(QStringLiteral("//RL")));
    QVERIFY(rig.driver.messages().isEmpty());
}

void TestNetworkLink::reopening_drops_the_old_link_first()
{
    // The wizard run again while the link is open: the new link replaces the old one.
    NetworkRig rig;
    QVERIFY(rig.start());
    const WindowView view = rig.view();

    QVERIFY(rig.sim.fault("silent"));
    QVERIFY(rig.sim.clear());
    QVERIFY(rig.rerun(module_a));
    QVERIFY(indicator_red(view));
    QVERIFY(view.terminal()->toPlainText().isEmpty());
    QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
    QVERIFY(rig.sim.ok("fault off"));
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
    QVERIFY(rig.start());
    const WindowView view = rig.view();
    if (refresh_first) {
        QVERIFY(rig.sim.fault("silent"));
        rig.click("pushButton_Refresh");
        QVERIFY(indicator_green(view));
    }

    rig.click("pushButton_OFF_Connection");
    QVERIFY(indicator_red(view));
    QVERIFY(groups_disabled(view));
    QCOMPARE(view.label("label_current_Ip")->text(), QStringLiteral("  IP: 10.99.0.20"));

    // Nothing goes out any more; ON opens the link again.
    QVERIFY(rig.sim.ok("fault off") && rig.sim.clear());
    change_km_control(view);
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
    QVERIFY(rig.start());
    const WindowView view = rig.view();

    // The serial method from the wizard, before the device answers on it.
    QVERIFY(rig.sim.fault("silent"));
    QVERIFY(rig.sim.clear());
    rig.driver.then_choose(QStringLiteral("radioButton_RS232"),
                           QStringLiteral("pushButton_continue"));
    rig.click("pushButton_Connection_Settings");
    QVERIFY(rig.driver.done());
    QVERIFY(!indicator_green(view));
    QVERIFY(groups_disabled(view));
    QVERIFY(rig.sim.wait_for_commands(3));
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
    QVERIFY(rig.sim.ok("fault off"));
}

void TestNetworkLink::off_in_an_error_box_opened_by_a_datagram()
{
    NetworkRig rig;
    QVERIFY(rig.start());
    const WindowView view = rig.view();

    // No update applies: the sixth failure opens the error box from the socket's ready-read,
    // where the last reply of the cycle came in, and OFF is pressed while the box is open.
    QVERIFY(rig.sim.fault("missing C2"));
    // The box keeps running its loop for a while after OFF.
    bool red_in_box = false;
    rig.driver.then_message([&](QWidget *) {
        view.button("pushButton_OFF_Connection")->click();
        red_in_box = indicator_red(view);
        QTest::qWait(100);
    });
    rig.click("pushButton_Refresh");
    QVERIFY(rig.driver.wait_done(20000));
    QCOMPARE(rig.driver.messages(), QStringList{QStringLiteral("Setting data from XNT error")});
    QVERIFY(red_in_box);
    QTest::qWait(100);
    QVERIFY(indicator_red(view));
    QVERIFY(groups_disabled(view));

    // Nothing goes out any more; ON opens the link again.
    QVERIFY(rig.sim.ok("fault off") && rig.sim.clear());
    change_km_control(view);
    QTest::qWait(200);
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
    rig.click("pushButton_ON_Connection");
    QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
    QVERIFY(rig.wait_green());
}

void TestNetworkLink::commands_are_single_datagrams_to_port_23()
{
    NetworkRig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.sim.clear());

    QComboBox *km = rig.view().combo("comboBox_KM_Control");
    km->setCurrentIndex(km->currentIndex() == 2 ? 3 : 2);
    const QByteArray expected = "//c" + QByteArray::number(km->currentIndex() + 1) + "\r";
    QTRY_COMPARE(rig.sim.datagrams(), QList<QByteArray>{expected});
    QTest::qWait(200);
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>{expected});
}

void TestNetworkLink::unanswered_links_end_the_program_only_when_silent()
{
    const QString warning = QStringLiteral("Check if the device is on the same network as the PC");
    SimClient sim;
    QVERIFY(reset_simulator(sim));
    ChildRun nobody_there, closed, answered, superseded, silent_device, wizard_after_on;
    // One wizard at a time (a search holds its port), each child's up to its ON. The device
    // answers the last sender: the scenarios that talk to it take turns, after the links of
    // the others go nowhere.
    const auto start_until = [](ChildRun &run, const char *scenario, const char *step) {
        run.start(scenario);
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [&] { return run.has(step) || run.process->state() == QProcess::NotRunning; }, 40000);
        if (run.has(step))
            return true;
        qWarning("%s: no %s; exit code %d; output: %s", scenario, step, run.process->exitCode(),
                 run.output.constData());
        return false;
    };
    QVERIFY(start_until(nobody_there, "nobody", "on"));
    QVERIFY(start_until(closed, "closed", "on"));
    QVERIFY(start_until(answered, "answer-then-off", "off"));
    QVERIFY(start_until(superseded, "second-on", "off"));
    // From here on the device answers nobody, on either link.
    QVERIFY(sim.fault("silent"));
    QVERIFY(start_until(silent_device, "silent", "on"));
    wizard_after_on.start("wizard-after-on");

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
