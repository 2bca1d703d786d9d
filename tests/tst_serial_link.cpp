// The serial link through a real QSerialPort on the simulator's pseudo-terminal: opening,
// the start-up queries, the wire bytes of commands, port changes, OFF and ON, bad ports.
#include "app/event_log.h"
#include "support/clicks.h"
#include "support/serial_session.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>

#include <cstdio>
#include <cstring>

namespace {

QList<QWidget *> both_control_groups(MainWindowProbe probe)
{
    return probe.device_action_widgets() + probe.setting_control_widgets();
}

// The state a reply from the device leaves: green indicator, both groups enabled.
void pretend_connected(MainWindowProbe probe)
{
    probe.is_connected() = true;
    probe.show_connected_state();
    for (QWidget *w : both_control_groups(probe))
        w->setEnabled(true);
}

bool all_disabled(const QList<QWidget *> &widgets)
{
    return std::none_of(widgets.begin(), widgets.end(), [](QWidget *w) { return w->isEnabled(); });
}

// The queries of one cycle, in order, somewhere in what the device received.
bool has_query_cycle(const QList<QByteArray> &commands)
{
    for (int i = 0; i + 2 < commands.size(); ++i) {
        if (commands[i] == "//rl" && commands[i + 1] == "//??" && commands[i + 2] == "//BP")
            return true;
    }
    return false;
}

// Child scenario: the machine has no serial port at all.
int no_port_child()
{
    // A private copy of the mounts, with the kernel's tty list hidden.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/sys/class/tty", "tmpfs", 0, nullptr) != 0) {
        std::perror("hiding the serial ports");
        return 3;
    }
    ModalDriver driver;
    driver.then_choose(QStringLiteral("radioButton_RS232"), QStringLiteral("pushButton_continue"));
    driver.then_message([](QWidget *w) {
        std::printf("message: %s\n", qPrintable(w->findChild<QLabel *>("qt_msgbox_label")->text()));
        std::fflush(stdout);
    });
    KM_Configuration_Tool_Quorin window;
    return 0; // not reached: no port ends the program
}

} // namespace

class TestSerialLink : public QObject
{
    Q_OBJECT

private slots:
    void startup_opens_the_first_port_and_queries();
    void command_bytes_on_the_wire_data();
    void command_bytes_on_the_wire();
    void nothing_is_written_data();
    void nothing_is_written();
    void port_change_reopens_and_requeries();
    void off_closes_and_on_reopens();
    void off_in_an_error_box_during_reception();
    void unopenable_port_is_silent_data();
    void unopenable_port_is_silent();
    void no_serial_port_ends_the_program();
};

void TestSerialLink::startup_opens_the_first_port_and_queries()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_for_queries());
    QCOMPARE(s.probe().serial_open_count(), 1);
    QVERIFY(s.probe().serial_port());
    QCOMPARE(QSerialPortInfo(*s.probe().serial_port()).systemLocation(),
             qEnvironmentVariable("KM_SERIAL_PORT"));
    QCOMPARE(s.probe().serial_port()->baudRate(), 115200);
    QCOMPARE(s.probe().serial_port()->dataBits(), QSerialPort::Data8);
    QCOMPARE(s.probe().serial_port()->parity(), QSerialPort::NoParity);
    QCOMPARE(s.probe().serial_port()->stopBits(), QSerialPort::OneStop);
    QCOMPARE(s.probe().serial_port()->flowControl(), QSerialPort::NoFlowControl);
    // The fill of the port list and the wizard each query once; every cycle is in order.
    const QList<QByteArray> commands = s.sim.commands();
    QCOMPARE(commands.mid(0, 3), QList<QByteArray>({"//rl", "//??", "//BP"}));
    QVERIFY(s.sim.raw().startsWith("//rl\r//??\r//BP\r"));
    QVERIFY(s.ui().label_Select_port->isVisibleTo(&s.window()));
    QVERIFY(!s.ui().label_current_Ip->isVisibleTo(&s.window()));
    QVERIFY(!s.ui().pushButton_Admin_Settings->isVisibleTo(&s.window()));
}

void TestSerialLink::command_bytes_on_the_wire_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("settings query") << QByteArray("//rl") << QByteArray::fromHex("2f2f726c0d");
    QTest::newRow("empty command") << QByteArray() << QByteArray::fromHex("0d");
    QTest::newRow("bytes 0x80 and above unchanged") << QByteArray("//MM C1 5 5 \x80\xc3\xa9\xff")
                                                    << QByteArray("//MM C1 5 5 \x80\xc3\xa9\xff\r");
}

void TestSerialLink::command_bytes_on_the_wire()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, wire);
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_for_queries());
    QTest::qWait(200);
    s.forget_commands();
    std::string text = command.toStdString();
    s.probe().send_command(text);
    QVERIFY(QTest::qWaitFor([&] { return s.sim.raw().size() >= wire.size(); }, 3000));
    QTest::qWait(100);
    QCOMPARE(s.sim.raw(), wire);
    QVERIFY(s.driver.messages().isEmpty());
}

void TestSerialLink::nothing_is_written_data()
{
    QTest::addColumn<bool>("close_first");
    QTest::newRow("writing disabled, port open") << false;
    QTest::newRow("no link open") << true;
}

void TestSerialLink::nothing_is_written()
{
    QFETCH(bool, close_first);
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_for_queries());
    if (close_first) {
        s.probe().close_serial_link();
        QVERIFY(!s.probe().serial_port());
    } else {
        s.probe().write_enabled() = false;
    }
    QTest::qWait(200);
    s.forget_commands();
    for (bool enabled : {false, true}) {
        if (close_first)
            s.probe().write_enabled() = enabled;
        std::string command = "//R";
        s.probe().send_command(command);
    }
    QTest::qWait(400);
    QCOMPARE(s.sim.raw(), QByteArray());
    QVERIFY(s.driver.messages().isEmpty());
}

void TestSerialLink::port_change_reopens_and_requeries()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_for_queries());
    auto &ui = s.ui();
    auto probe = s.probe();
    pretend_connected(probe);
    probe.reply_buffer() = QStringLiteral("old text");
    // The custom entries of the old port's device: 9 fixed entries and 4 names in each list.
    probe.remove_custom_resolution_items();
    for (const char *slot : {"050 050 SLOW", "120 080 SLOW MOVE", "200 200 FAST", "400 400 TURBO"})
        probe.add_custom_resolution_items(slot, 8);
    for (QComboBox *list : probe.resolution_combos())
        QCOMPARE(list->count(), 13);

    ui.comboBox_SelectPort->addItem(QStringLiteral("ttyKM_MISSING"));
    ui.comboBox_SelectPort->setCurrentIndex(1);
    for (QComboBox *list : probe.resolution_combos())
        QCOMPARE(list->count(), 9);
    QVERIFY(ui.pushButton_Connection_Indicator->styleSheet().contains("red"));
    QVERIFY(!probe.is_connected());
    QVERIFY(all_disabled(both_control_groups(probe)));
    QVERIFY(probe.reply_buffer().isEmpty());
    QCOMPARE(probe.serial_open_count(), 0); // the missing port fails quietly
    QVERIFY(probe.controls_live());

    QTest::qWait(200);
    s.forget_commands();
    ui.comboBox_SelectPort->setCurrentIndex(0);
    QCOMPARE(probe.serial_open_count(), 1);
    QVERIFY(s.sim.wait_for_commands(3));
    QCOMPARE(s.sim.commands().mid(0, 3), QList<QByteArray>({"//rl", "//??", "//BP"}));
    QVERIFY(s.driver.messages().isEmpty());
}

void TestSerialLink::off_closes_and_on_reopens()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_for_queries());
    auto &ui = s.ui();
    auto probe = s.probe();
    pretend_connected(probe);

    QVERIFY(click_button(ui.pushButton_OFF_Connection));
    QVERIFY(!probe.serial_port());
    QCOMPARE(probe.serial_open_count(), 0);
    QVERIFY(all_disabled(both_control_groups(probe)));
    QVERIFY(ui.pushButton_Connection_Indicator->styleSheet().contains("red"));
    QVERIFY(ui.pushButton_ON_Connection->isEnabled());
    QVERIFY(!ui.pushButton_OFF_Connection->isEnabled());

    QTest::qWait(200);
    s.forget_commands();
    QVERIFY(click_button(ui.pushButton_ON_Connection));
    QCOMPARE(probe.serial_open_count(), 1);
    QVERIFY(s.sim.wait_for_commands(3));
    QVERIFY(has_query_cycle(s.sim.commands()));
}

void TestSerialLink::off_in_an_error_box_during_reception()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    auto probe = s.probe();
    QPointer<QSerialPort> port = probe.serial_port().get();

    // No update applies; the device keeps talking while the error box of the sixth failure
    // is open (from the reply's timer, not from the port's signal), and OFF is pressed from
    // inside it.
    QVERIFY(s.sim.fault("missing C2"));
    s.driver.clear_messages();
    s.driver.then_message([&](QWidget *) {
        QVERIFY(s.sim.ok("report usb 2"));
        QTest::qWait(100);
        probe.ui().pushButton_OFF_Connection->click();
        QTest::qWait(100);
    });
    QVERIFY(click_button(s.ui().pushButton_Refresh));
    QVERIFY(s.driver.wait_done(20000));
    QCOMPARE(s.driver.messages(), QStringList{QStringLiteral("Setting data from XNT error")});
    QVERIFY(port.isNull());
    QVERIFY(!probe.serial_port());
    QCOMPARE(probe.serial_open_count(), 0);
    QVERIFY(s.ui().pushButton_Connection_Indicator->styleSheet().contains("red"));
    QVERIFY(all_disabled(both_control_groups(probe)));

    // Nothing reaches the device any more; ON opens the port again.
    QTest::qWait(200);
    s.forget_commands();
    std::string command = "//B1";
    probe.send_command(command);
    QTest::qWait(300);
    QCOMPARE(s.sim.raw(), QByteArray());
    QVERIFY(s.sim.ok("fault off"));
    QVERIFY(click_button(s.ui().pushButton_ON_Connection));
    QCOMPARE(probe.serial_open_count(), 1);
    QVERIFY(s.sim.wait_for_commands(3));
    QVERIFY(has_query_cycle(s.sim.commands()));
}

void TestSerialLink::unopenable_port_is_silent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("busy") << "busy";
    QTest::newRow("not a device") << "folder";
}

void TestSerialLink::unopenable_port_is_silent()
{
    QFETCH(QString, kind);
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_for_queries());
    auto probe = s.probe();
    const QString port = qEnvironmentVariable("KM_SERIAL_PORT");
    QSerialPort holder(port);
    std::string name;
    if (kind == QLatin1String("missing")) {
        name = "ttyKM_MISSING";
    } else if (kind == QLatin1String("busy")) {
        probe.close_serial_link();
        QVERIFY(holder.open(QIODevice::ReadWrite));
        name = port.toStdString();
    } else {
        name = qEnvironmentVariable("KM_TEST_HOME").toStdString();
    }
    probe.open_serial_link(name);
    QCOMPARE(probe.serial_open_count(), 0);
    QVERIFY(probe.serial_port()); // the object stays, closed
    QVERIFY(!probe.serial_port()->isOpen());
    // Commands are then dropped: the device receives nothing.
    s.forget_commands();
    std::string command = "//R";
    probe.send_command(command);
    QVERIFY(!probe.serial_port()->isOpen());
    QTest::qWait(200);
    QVERIFY(s.driver.messages().isEmpty());
    QCOMPARE(s.sim.raw(), QByteArray());
}

void TestSerialLink::no_serial_port_ends_the_program()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--child", "no-port"});
    QVERIFY(child.waitForFinished(30000));
    const QByteArray out = child.readAllStandardOutput();
    QCOMPARE(child.exitCode(), 1);
    QVERIFY2(out.contains("message: No available port"), out.constData());
    QFile log(QString::fromStdString(log_file_path()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.startsWith("Start.........\n"));
    QVERIFY(!text.contains("Stop"));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "no-port") == 0)
        return no_port_child();
    TestSerialLink test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serial_link.moc"
