// The connection wizard end to end inside the test namespace: the method dialog, module
// selection, login and IP settings against two simulated modules, then the network link
// to the simulated device behind the chosen one; second runs that switch the method or are
// cancelled; faults of the modules and the device along the way.
#include "support/device_check.h"
#include "support/main_window_probe.h"
#include "support/modal_driver.h"
#include "support/sim_client.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSerialPort>
#include <QTest>
#include <QUdpSocket>

#include <functional>
#include <memory>

namespace {

// The modules as tests/CMakeLists.txt starts them: A answers the search first although its
// address is the higher one.
const QString module_a = QStringLiteral("10.99.0.31");
const QString module_b = QStringLiteral("10.99.0.30");
const QString entry_a = module_a + QStringLiteral("   Desk-A");
const QString entry_b = module_b + QStringLiteral("   Desk-B");
const QString user = QStringLiteral("admin");
const QString password_a = QStringLiteral("alpha1");
const QString password_b = QStringLiteral("bravo2");

const QList<QByteArray> query_datagrams = {"//rl\r", "//??\r", "//BP\r"};
const QList<QByteArray> query_commands = {"//rl", "//??", "//BP"};

bool isolated()
{
    return qEnvironmentVariable("KM_ISOLATED") == QLatin1String("1");
}

bool indicator_green(MainWindowProbe p)
{
    return p.ui().pushButton_Connection_Indicator->styleSheet().contains("green");
}

// How the window looks for each method: port list, or the module labels and Admin Settings.
QString look(MainWindowProbe p)
{
    auto &ui = p.ui();
    const bool serial = ui.label_Select_port->isVisible() && ui.comboBox_SelectPort->isVisible();
    const bool network = ui.label_current_Ip->isVisible() && ui.label_name_of_USR->isVisible() &&
                         ui.pushButton_Admin_Settings->isVisible();
    return serial && network ? QStringLiteral("both")
           : serial          ? QStringLiteral("serial")
           : network         ? QStringLiteral("network")
           : ui.label_Select_port->isVisible() || ui.label_current_Ip->isVisible()
               ? QStringLiteral("mixed")
               : QStringLiteral("none");
}

enum class Step { none, hardware, login, ip_settings };

class WizardRig
{
public:
    WizardRig()
    {
        // A dialog nobody acts on would block the test: after the time limit every modal
        // widget is closed, and the test fails on what it then finds.
        watchdog.setInterval(200);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (clock.elapsed() < limit_ms)
                return;
            timed_out = true;
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
    }

    bool reset()
    {
        if (!isolated()) {
            qWarning("not inside scripts/ns-run: refusing to use the network");
            return false;
        }
        if (!sim.reset() || !sim.ok("usr reset")) {
            qWarning("simulator not reachable: %s", qPrintable(sim.error()));
            return false;
        }
        return true;
    }

    // Queues the dialogs of one wizard run. Network: choose `entry` (an index into the
    // module list), log in with each password in turn (all but the last refused, or the last
    // too when the run is cancelled at the login), then Connect. `cancel_at` closes that
    // dialog instead.
    void queue_network(int entry, const QStringList &passwords, Step cancel_at = Step::none)
    {
        queue_method(QStringLiteral("radioButton_TCP_IP"));
        driver.then([this, entry, cancel_at](QWidget *w) {
            dialogs << QString::fromLatin1(w->metaObject()->className());
            auto *list = w->findChild<QComboBox *>(QStringLiteral("comboBox"));
            listed.clear();
            for (int i = 0; list && i < list->count(); ++i)
                listed << list->itemText(i);
            if (cancel_at == Step::hardware) {
                w->close();
                return;
            }
            if (list)
                list->setCurrentIndex(entry);
            ModalDriver::click(w, QStringLiteral("pushButton_Continue"));
        });
        if (cancel_at == Step::hardware)
            return;
        for (int n = 0; n < passwords.size(); ++n) {
            driver.then([this, n, password = passwords[n]](QWidget *w) {
                dialogs << QString::fromLatin1(w->metaObject()->className());
                if (before_login)
                    before_login(n);
                w->findChild<QLineEdit *>(QStringLiteral("lineEdit_username"))->setText(user);
                w->findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText(password);
                ModalDriver::click(w, QStringLiteral("pushButton_ip_allocation"));
            });
        }
        if (cancel_at == Step::login) {
            driver.then([this](QWidget *w) {
                dialogs << QString::fromLatin1(w->metaObject()->className());
                w->close();
            });
            return;
        }
        driver.then([this, cancel_at](QWidget *w) {
            dialogs << QString::fromLatin1(w->metaObject()->className());
            if (cancel_at == Step::ip_settings)
                w->close();
            else
                ModalDriver::click(w, QStringLiteral("pushButton_Connect"));
        });
    }

    void queue_serial() { queue_method(QStringLiteral("radioButton_RS232")); }

    // Runs the start-up wizard as the constructor does, with the queued dialogs.
    void construct()
    {
        arm();
        window = std::make_unique<KM_Configuration_Tool_Quorin>();
        window->show();
        watchdog.stop();
    }

    // Runs the wizard again from its button.
    void rerun()
    {
        arm();
        ModalDriver::click(window.get(), QStringLiteral("pushButton_Connection_Settings"));
        watchdog.stop();
    }

    bool wait_live(int timeout_ms = 8000)
    {
        return QTest::qWaitFor(
            [this] {
                MainWindowProbe p = probe();
                return indicator_green(p) && p.controls_live() && !p.expect_layout_reply() &&
                       !p.expect_status_reply();
            },
            timeout_ms);
    }

    MainWindowProbe probe() { return MainWindowProbe(*window); }

    ModalDriver driver;
    SimClient sim;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
    QStringList dialogs; // class names of the wizard's dialogs, in the order they came
    QStringList listed;  // the module list of the last hardware dialog
    bool timed_out = false;
    // Runs in each login dialog (attempt 0, 1, ...) before its Continue is pressed.
    std::function<void(int)> before_login;

private:
    void queue_method(const QString &radio)
    {
        driver.then([this, radio](QWidget *w) {
            dialogs << QString::fromLatin1(w->metaObject()->className());
            w->findChild<QRadioButton *>(radio)->setChecked(true);
            ModalDriver::click(w, QStringLiteral("pushButton_continue"));
        });
    }
    void arm()
    {
        dialogs.clear();
        clock.start();
        watchdog.start();
    }

    QTimer watchdog;
    QElapsedTimer clock;
    static constexpr qint64 limit_ms = 90000;
};

const QString method_dialog_class = QStringLiteral("Select_connection_method_Dialog");
const QString hardware_class = QStringLiteral("Select_hardware_Dialog");
const QString login_class = QStringLiteral("Credentials_Dialog");
const QString ip_settings_class = QStringLiteral("IP_Settings_Dialog");

} // namespace

class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void network_setup_reaches_the_device_data();
    void network_setup_reaches_the_device();
    void first_start_closed_at_hardware_leaves_no_link();
    void second_run_switches_from_network_to_serial();
    void cancelled_second_run_keeps_the_first_link_data();
    void cancelled_second_run_keeps_the_first_link();
    void faults_during_set_up_leave_the_program_usable_data();
    void faults_during_set_up_leave_the_program_usable();
};

void TestWizard::network_setup_reaches_the_device_data()
{
    QTest::addColumn<QByteArray>("packing");
    QTest::newRow("replies in three datagrams") << QByteArray();
    QTest::newRow("replies in one datagram") << QByteArray("join 300");
}

void TestWizard::network_setup_reaches_the_device()
{
    QFETCH(QByteArray, packing);
    WizardRig rig;
    QVERIFY(rig.reset());
    QVERIFY(change_every_setting(rig.sim));
    if (!packing.isEmpty())
        QVERIFY(rig.sim.fault(packing));

    rig.queue_network(1, {QStringLiteral("wrong1"), QStringLiteral("wrong2"), password_b});
    rig.construct();
    QVERIFY(!rig.timed_out);
    QCOMPARE(rig.dialogs, QStringList({method_dialog_class, hardware_class, login_class,
                                       login_class, login_class, ip_settings_class}));
    QCOMPARE(rig.listed, QStringList({entry_a, entry_b}));
    QCOMPARE(rig.driver.messages(),
             QStringList({QStringLiteral("Bad credentials"), QStringLiteral("Bad credentials")}));

    MainWindowProbe p = rig.probe();
    QVERIFY(p.method_dialog().network_method_chosen());
    QCOMPARE(p.usr_ip(), module_b);
    QCOMPARE(p.socket_open_count(), 1);
    QCOMPARE(p.udp_socket()->peerAddress().toString(), module_b);
    QCOMPARE(p.udp_socket()->peerPort(), quint16(23));
    QVERIFY(!p.serial_port());
    QCOMPARE(p.ui().label_current_Ip->text(), QStringLiteral("  IP: ") + module_b);
    QCOMPARE(p.ui().label_name_of_USR->text(), QStringLiteral("  Name: Desk-B"));
    QCOMPARE(look(p), QStringLiteral("network"));

    // The three queries went out as three datagrams, and nothing else.
    QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
    QVERIFY(rig.wait_live());
    QCOMPARE(device_mismatch(p, rig.sim), QString());
    QVERIFY(both_groups_enabled(p));
    QCOMPARE(rig.sim.datagrams(), query_datagrams);
    QCOMPARE(rig.driver.messages().size(), 2);

    // A configuration change is one datagram.
    QVERIFY(rig.sim.clear());
    QComboBox *usb = p.ui().comboBox_USB_Control;
    const int next = (usb->currentIndex() + 1) % 4;
    usb->setCurrentIndex(next);
    const QByteArray command = "//u" + QByteArray::number(next + 1) + '\r';
    QTRY_COMPARE(rig.sim.datagrams(), QList<QByteArray>{command});
    QTRY_COMPARE(rig.sim.get("usb"), QByteArray::number(next + 1));
    QVERIFY(rig.sim.ok("fault off"));
}

void TestWizard::first_start_closed_at_hardware_leaves_no_link()
{
    WizardRig rig;
    QVERIFY(rig.reset());
    rig.queue_network(0, {}, Step::hardware);
    rig.construct();
    QVERIFY(!rig.timed_out);
    MainWindowProbe p = rig.probe();
    QVERIFY(!p.udp_socket() && !p.serial_port());
    QCOMPARE(look(p), QStringLiteral("both"));
    QVERIFY(p.ui().pushButton_ON_Connection->isEnabled());
    QVERIFY(p.ui().pushButton_Connection_Indicator->styleSheet().contains("red"));
    // No link was opened, so no method is recorded.
    QVERIFY(!p.method_dialog().network_method_chosen());
    QVERIFY(!p.method_dialog().serial_method_chosen());
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
}

void TestWizard::second_run_switches_from_network_to_serial()
{
    WizardRig rig;
    QVERIFY(rig.reset());
    rig.queue_network(0, {password_a});
    rig.construct();
    QVERIFY(rig.wait_live());
    MainWindowProbe p = rig.probe();
    QPointer<QUdpSocket> socket = p.udp_socket().get();
    QVERIFY(socket);

    QVERIFY(rig.sim.clear());
    rig.queue_serial();
    rig.rerun();
    QVERIFY(!rig.timed_out);
    QVERIFY(socket.isNull());
    QCOMPARE(p.socket_open_count(), 0);
    QCOMPARE(p.serial_open_count(), 1);
    QVERIFY(p.method_dialog().serial_method_chosen());
    QCOMPARE(look(p), QStringLiteral("serial"));
    QVERIFY(rig.wait_live());
    QVERIFY(rig.sim.commands().mid(0, 3) == query_commands);
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
    QCOMPARE(device_mismatch(p, rig.sim), QString());
}

void TestWizard::cancelled_second_run_keeps_the_first_link_data()
{
    QTest::addColumn<bool>("first_serial");
    QTest::addColumn<int>("cancel_at");
    QTest::newRow("network, then cancelled at the hardware") << false << int(Step::hardware);
    QTest::newRow("network, then cancelled at the login") << false << int(Step::login);
    QTest::newRow("network, then cancelled at the IP settings") << false << int(Step::ip_settings);
    QTest::newRow("serial, then cancelled at the hardware") << true << int(Step::hardware);
    QTest::newRow("serial, then cancelled at the IP settings") << true << int(Step::ip_settings);
}

void TestWizard::cancelled_second_run_keeps_the_first_link()
{
    QFETCH(bool, first_serial);
    QFETCH(int, cancel_at);
    WizardRig rig;
    QVERIFY(rig.reset());
    if (first_serial)
        rig.queue_serial();
    else
        rig.queue_network(1, {password_b});
    rig.construct();
    QVERIFY(rig.wait_live());
    MainWindowProbe p = rig.probe();
    QPointer<QUdpSocket> socket = p.udp_socket().get();
    QPointer<QSerialPort> port = p.serial_port().get();
    const IP_Settings_Dialog *store = p.ip_settings_dialog().get();
    const QString labels = p.ui().label_current_Ip->text() + p.ui().label_name_of_USR->text();
    const QString first_look = look(p);

    // The second run goes to the other module and ends at the given step.
    rig.queue_network(0, {password_a}, Step(cancel_at));
    rig.rerun();
    QVERIFY(!rig.timed_out);
    QCOMPARE(rig.dialogs.last(), cancel_at == int(Step::hardware) ? hardware_class
                                 : cancel_at == int(Step::login)  ? login_class
                                                                  : ip_settings_class);

    // Everything as before the run.
    QCOMPARE(p.method_dialog().network_method_chosen(), !first_serial);
    QCOMPARE(p.method_dialog().serial_method_chosen(), first_serial);
    QCOMPARE(p.method_dialog()
                 .findChild<QRadioButton *>(QStringLiteral("radioButton_RS232"))
                 ->isChecked(),
             first_serial);
    QCOMPARE(p.udp_socket().get(), socket.data());
    QCOMPARE(p.serial_port().get(), port.data());
    QCOMPARE(p.ip_settings_dialog().get(), store);
    QCOMPARE(p.ui().label_current_Ip->text() + p.ui().label_name_of_USR->text(), labels);
    QCOMPARE(look(p), first_look);
    QVERIFY(indicator_green(p));
    if (!first_serial)
        QCOMPARE(p.usr_ip(), module_b);

    // The first link still works: a refresh reaches the device on it, and OFF closes it.
    QVERIFY(rig.sim.clear());
    p.refresh_UI();
    if (first_serial) {
        QVERIFY(rig.sim.wait_for_commands(3));
        QCOMPARE(rig.sim.commands(), query_commands);
        QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
    } else {
        QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
    }
    QVERIFY(rig.wait_live());
    QCOMPARE(device_mismatch(p, rig.sim), QString());
    ModalDriver::click(rig.window.get(), QStringLiteral("pushButton_OFF_Connection"));
    QVERIFY(!p.udp_socket() && !p.serial_port());
    QCOMPARE(p.socket_open_count() + p.serial_open_count(), 0);
}

void TestWizard::faults_during_set_up_leave_the_program_usable_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QByteArray>("device_fault");
    QTest::addColumn<int>("failed_logins");
    // The module's fault starts with the first login (after the module was listed); when
    // that login fails it ends before the second.
    QTest::newRow("wrong-length replies from the chosen module")
        << 1 << QByteArray("badlen") << QByteArray() << 1;
    QTest::newRow("wrong-length datagrams flooding from the other module")
        << 0 << QByteArray("flood-badlen") << QByteArray() << 0;
    QTest::newRow("late login replies") << 1 << QByteArray("slowlogin 800") << QByteArray() << 0;
    QTest::newRow("device silent on port 23") << 1 << QByteArray() << QByteArray("silent") << 0;
}

void TestWizard::faults_during_set_up_leave_the_program_usable()
{
    QFETCH(int, module);
    QFETCH(QByteArray, fault);
    QFETCH(QByteArray, device_fault);
    QFETCH(int, failed_logins);
    WizardRig rig;
    QVERIFY(rig.reset());
    if (!device_fault.isEmpty())
        QVERIFY(rig.sim.fault(device_fault));
    const QByteArray fault_line = "usr fault " + QByteArray::number(module) + ' ';

    QStringList passwords;
    for (int i = 0; i <= failed_logins; ++i)
        passwords << password_b;
    rig.queue_network(1, passwords);
    rig.before_login = [&](int n) {
        if (!fault.isEmpty() && n == 0)
            rig.sim.ok(fault_line + fault);
        else if (!fault.isEmpty())
            rig.sim.ok(fault_line + "none");
    };
    QElapsedTimer clock;
    clock.start();
    rig.construct();
    QVERIFY(!rig.timed_out);
    qInfo("set-up took %lld ms", clock.elapsed());
    QCOMPARE(rig.dialogs.count(login_class), failed_logins + 1);
    QCOMPARE(rig.dialogs.last(), ip_settings_class);
    // A failed login says so; nothing else shows a message.
    QCOMPARE(rig.driver.messages().isEmpty(), failed_logins == 0);

    MainWindowProbe p = rig.probe();
    QVERIFY(rig.sim.ok(fault_line + "none"));
    QCOMPARE(p.socket_open_count(), 1);
    QCOMPARE(p.usr_ip(), module_b);
    if (!device_fault.isEmpty()) {
        // Silence is not fatal after the wizard (only ON arms the check): red, waiting.
        QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
        QTest::qWait(7500);
        QVERIFY(!indicator_green(p));
        QVERIFY(rig.sim.ok("fault off"));
        ModalDriver::click(rig.window.get(), QStringLiteral("pushButton_ON_Connection"));
    }
    QVERIFY(rig.wait_live());
    QCOMPARE(device_mismatch(p, rig.sim), QString());
    QVERIFY(rig.sim.ok("fault off"));
}

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
