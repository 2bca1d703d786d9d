// The serial link through a real QSerialPort on the simulator's pseudo-terminal: opening,
// the start-up queries, the wire bytes of commands, port changes, OFF and ON, bad ports.
#include "app/window_program.h"
#include "log/event_log.h"
#include "support/clicks.h"
#include "support/device_check.h"
#include "support/serial_session.h"

#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

bool all_disabled(const QList<QWidget *> &widgets)
{
    return std::none_of(widgets.begin(), widgets.end(), [](QWidget *w) { return w->isEnabled(); });
}

QList<QWidget *> both_control_groups(const WindowView &view)
{
    return view.device_actions() + view.setting_controls();
}

bool indicator_red(const WindowView &view)
{
    return view.button("pushButton_Connection_Indicator")->styleSheet().contains("red");
}

// A change of KM Control as something other than the user makes it: the list is disabled
// while no link is open, but a change still runs its handler.
void change_km_control(const WindowView &view)
{
    QComboBox *km = view.combo("comboBox_KM_Control");
    km->setCurrentIndex(km->currentIndex() == 1 ? 2 : 1);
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

// The line settings of the simulator's terminal, read through a descriptor opened before the
// program opened the port (which then takes it for itself alone). Never written to.
class LineSettings
{
public:
    LineSettings()
    {
        if (qEnvironmentVariable("KM_ISOLATED") == QLatin1String("1"))
            fd = ::open(qEnvironmentVariable("KM_SERIAL_PORT").toLocal8Bit().constData(),
                        O_RDONLY | O_NOCTTY | O_NONBLOCK);
    }
    ~LineSettings()
    {
        if (fd >= 0)
            ::close(fd);
    }
    std::optional<termios> read() const
    {
        termios t{};
        if (fd < 0 || ::tcgetattr(fd, &t) != 0)
            return std::nullopt;
        return t;
    }

private:
    int fd = -1;
};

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
    KM_Configuration_Tool_Quorin *window = nullptr;
    run_window_program(&window);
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
    void refresh_disables_itself_then_refreshes_again();
    void port_change_reopens_and_requeries();
    void off_closes_and_on_reopens();
    void off_in_an_error_box_during_reception();
    void unopenable_port_is_silent_data();
    void unopenable_port_is_silent();
    void no_serial_port_ends_the_program();
};

void TestSerialLink::startup_opens_the_first_port_and_queries()
{
    const LineSettings line;
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_for_queries());
    const WindowView view = s.view();
    QCOMPARE(view.combo("comboBox_SelectPort")->currentText(),
             QFileInfo(qEnvironmentVariable("KM_SERIAL_PORT")).fileName());
    // 115200 baud, 8 data bits, no parity, one stop bit, no flow control.
    const std::optional<termios> t = line.read();
    QVERIFY(t);
    QCOMPARE(cfgetospeed(&*t), speed_t(B115200));
    QCOMPARE(cfgetispeed(&*t), speed_t(B115200));
    QCOMPARE(t->c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(t->c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(t->c_iflag & (IXON | IXOFF), tcflag_t(0));
    // The fill of the port list and the wizard each query once; every cycle is in order.
    const QList<QByteArray> commands = s.sim.commands();
    QCOMPARE(commands.mid(0, 3), QList<QByteArray>({"//rl", "//??", "//BP"}));
    QVERIFY(s.sim.raw().startsWith("//rl\r//??\r//BP\r"));
    QVERIFY(view.label("label_Select_port")->isVisibleTo(&s.window()));
    QVERIFY(!view.label("label_current_Ip")->isVisibleTo(&s.window()));
    QVERIFY(!view.button("pushButton_Admin_Settings")->isVisibleTo(&s.window()));
}

void TestSerialLink::command_bytes_on_the_wire_data()
{
    // Each command exactly as given, then a carriage return.
    QTest::addColumn<QString>("custom_name"); // empty: a refresh
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("the queries of a refresh")
        << QString() << QByteArray::fromHex("2f2f726c0d2f2f3f3f0d2f2f42500d");
    QTest::newRow("bytes 0x80 and above unchanged")
        << QStringLiteral("Gr\u00e9\u00ff") << QByteArray("//MM C1 5 5 Gr\xc3\xa9\xc3\xbf \r");
}

void TestSerialLink::command_bytes_on_the_wire()
{
    QFETCH(QString, custom_name);
    QFETCH(QByteArray, wire);
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    const WindowView view = s.view();
    QTest::qWait(200);
    s.forget_commands();
    if (custom_name.isEmpty()) {
        QVERIFY(click_button(view.button("pushButton_Refresh")));
    } else {
        view.button("pushButton_Mouse_Speed_Settings")->click();
        view.line_edit("lineEdit_Mouse_Movement_X")->setText(QStringLiteral("5"));
        view.line_edit("lineEdit_Mouse_Movement_Y")->setText(QStringLiteral("5"));
        view.line_edit("lineEdit_Mouse_Movement_Name")->setText(custom_name);
        QVERIFY(click_button(view.button("pushButton_Submit_Custom_Mouse_Movement_Settings")));
    }
    QVERIFY(QTest::qWaitFor([&] { return s.sim.raw().size() >= wire.size(); }, 3000));
    QTest::qWait(100);
    QCOMPARE(s.sim.raw(), wire);
    QVERIFY(s.driver.messages().isEmpty());
}

void TestSerialLink::refresh_disables_itself_then_refreshes_again()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    QPushButton *refresh = s.view().button("pushButton_Refresh");
    refresh->click();
    QVERIFY(!refresh->isEnabled());
    QVERIFY(s.wait_until_live());
    // Enabled again, the next click refreshes as the first did.
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 4000);
    s.forget_commands();
    refresh->click();
    QVERIFY(s.sim.wait_for_commands(3));
    QCOMPARE(s.sim.commands().mid(0, 3), QList<QByteArray>({"//rl", "//??", "//BP"}));
    QVERIFY(s.wait_until_live());
}

void TestSerialLink::port_change_reopens_and_requeries()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    const WindowView view = s.view();
    // The custom entries of the old port's device: 9 fixed entries and 4 names in each list.
    for (QComboBox *list : view.resolution_lists())
        QCOMPARE(list->count(), 13);

    QComboBox *ports = view.combo("comboBox_SelectPort");
    ports->addItem(QStringLiteral("ttyKM_MISSING"));
    ports->setCurrentIndex(1);
    for (QComboBox *list : view.resolution_lists())
        QCOMPARE(list->count(), 9);
    QVERIFY(indicator_red(view));
    QVERIFY(all_disabled(both_control_groups(view)));

    // The missing port fails quietly: nothing reaches the device.
    QTest::qWait(200);
    s.forget_commands();
    change_km_control(view);
    QTest::qWait(200);
    QCOMPARE(s.sim.raw(), QByteArray());

    ports->setCurrentIndex(0);
    QVERIFY(s.sim.wait_for_commands(3));
    QCOMPARE(s.sim.commands().mid(0, 3), QList<QByteArray>({"//rl", "//??", "//BP"}));
    QVERIFY(s.wait_until_live());
    QCOMPARE(device_mismatch(view, s.sim), QString());
    QVERIFY(s.driver.messages().isEmpty());
}

void TestSerialLink::off_closes_and_on_reopens()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    const WindowView view = s.view();
    // Connected: the indicator green, ON disabled, OFF enabled.
    QVERIFY(view.indicator_green());
    QVERIFY(!view.button("pushButton_ON_Connection")->isEnabled());
    QVERIFY(view.button("pushButton_OFF_Connection")->isEnabled());

    QVERIFY(click_button(view.button("pushButton_OFF_Connection")));
    QVERIFY(all_disabled(both_control_groups(view)));
    QVERIFY(indicator_red(view));
    QVERIFY(view.button("pushButton_ON_Connection")->isEnabled());
    QVERIFY(!view.button("pushButton_OFF_Connection")->isEnabled());

    // Nothing is written without the link.
    QTest::qWait(200);
    s.forget_commands();
    change_km_control(view);
    QTest::qWait(400);
    QCOMPARE(s.sim.raw(), QByteArray());
    QVERIFY(s.driver.messages().isEmpty());

    QVERIFY(click_button(view.button("pushButton_ON_Connection")));
    QVERIFY(s.sim.wait_for_commands(3));
    QVERIFY(has_query_cycle(s.sim.commands()));
    QVERIFY(s.wait_until_live());
    QVERIFY(view.indicator_green());
    QVERIFY(!view.button("pushButton_ON_Connection")->isEnabled());
    QVERIFY(view.button("pushButton_OFF_Connection")->isEnabled());
}

void TestSerialLink::off_in_an_error_box_during_reception()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    const WindowView view = s.view();

    // No update applies; the device keeps talking while the error box of the sixth failure
    // is open (from the reply's timer, not from the port's signal), and OFF is pressed from
    // inside it.
    QVERIFY(s.sim.fault("missing C2"));
    s.driver.clear_messages();
    s.driver.then_message([&](QWidget *) {
        QVERIFY(s.sim.ok("report usb 2"));
        QTest::qWait(100);
        view.button("pushButton_OFF_Connection")->click();
        QTest::qWait(100);
    });
    QVERIFY(click_button(view.button("pushButton_Refresh")));
    QVERIFY(s.driver.wait_done(20000));
    QCOMPARE(s.driver.messages(), QStringList{QStringLiteral("Setting data from XNT error")});
    QVERIFY(indicator_red(view));
    QVERIFY(all_disabled(both_control_groups(view)));

    // Nothing reaches the device any more; ON opens the port again.
    QTest::qWait(200);
    s.forget_commands();
    change_km_control(view);
    QTest::qWait(300);
    QCOMPARE(s.sim.raw(), QByteArray());
    QVERIFY(s.sim.ok("fault off"));
    QVERIFY(click_button(view.button("pushButton_ON_Connection")));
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
    QVERIFY(s.wait_until_live());
    const WindowView view = s.view();
    QComboBox *ports = view.combo("comboBox_SelectPort");
    const QString port = qEnvironmentVariable("KM_SERIAL_PORT");
    QSerialPort holder(port);
    if (kind == QLatin1String("busy")) {
        QVERIFY(click_button(view.button("pushButton_OFF_Connection")));
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QVERIFY(click_button(view.button("pushButton_ON_Connection")));
    } else {
        ports->addItem(kind == QLatin1String("missing") ? QStringLiteral("ttyKM_MISSING")
                                                        : qEnvironmentVariable("KM_TEST_HOME"));
        ports->setCurrentIndex(1);
    }
    QVERIFY(indicator_red(view));
    QVERIFY(view.button("pushButton_ON_Connection")->isEnabled());
    // Commands are then dropped: the device receives nothing.
    QTest::qWait(200);
    s.forget_commands();
    change_km_control(view);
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
