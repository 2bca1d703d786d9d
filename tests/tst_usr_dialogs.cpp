// The module selection, login and IP settings dialogs over real UDP against km-sim's simulated
// modules, inside the test network namespace. Module 0 (static, ROOM1) is listed first but has
// the higher address; module 1 (DHCP) has an all-zero name and moves to 10.99.0.41 when it is
// switched to DHCP. See tests/CMakeLists.txt.

#include "log/event_log.h"
#include "support/clicks.h"
#include "support/countdown_watch.h"
#include "support/modal_driver.h"
#include "support/module_record.h"
#include "support/process_cpu.h"
#include "support/sim_client.h"
#include "wizard/credentials_dialog.h"
#include "wizard/ip_settings_dialog.h"
#include "wizard/select_hardware_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

const QString module0_ip = QStringLiteral("10.99.0.30");
const QString module1_ip = QStringLiteral("10.99.0.21");
const QString module1_dhcp_ip = QStringLiteral("10.99.0.41");
const QStringList passwords = {QStringLiteral("s3cr3t"), QStringLiteral("toor")};
const QString title = QStringLiteral("Quorin® Pylora Utility");

const QByteArray search_frame_hex = "ff010102";

template <typename T> T *child(QWidget *root, const char *name)
{
    T *w = root->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// The text of the dialog's last notice for screen readers; empty when none was made.
QString last_notice(QWidget *dialog)
{
    auto *notice = dialog->findChild<QWidget *>(QStringLiteral("screen_reader_notice"),
                                                Qt::FindDirectChildrenOnly);
    return notice ? notice->accessibleName() : QString();
}

// Notes when the event loop last ran: a 10 ms timer, its ticks and its longest gap.
class Heartbeat : public QObject
{
public:
    Heartbeat()
    {
        clock.start();
        connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.elapsed();
            longest_gap = std::max(longest_gap, now - last);
            last = now;
            ++ticks;
        });
        timer.start(10);
    }
    qint64 now() const { return clock.elapsed(); }
    int ticks = 0;
    qint64 longest_gap = 0;

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
};

QString status_text(QWidget *dialog)
{
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("label_status"));
    return label && label->isVisible() ? label->text() : QString();
}

} // namespace

class tst_usr_dialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void hardware_listed_in_arrival_order();
    void hardware_return_continues();
    void hardware_list_drops_duplicates();
    void hardware_address_conflict();
    void no_hardware_ends_program_data();
    void no_hardware_ends_program();

    void login_validation_data();
    void login_validation();
    void login_result_data();
    void login_result();
    void login_closed_by_user_data();
    void login_closed_by_user();

    void ip_settings_read_at_construction_data();
    void ip_settings_read_at_construction();
    void ip_settings_read_refused();
    void ip_settings_refuse_bad_addresses_data();
    void ip_settings_refuse_bad_addresses();
    void ip_change_finds_module_again_data();
    void ip_change_finds_module_again();
    void ip_change_module_vanishes();
    void ip_change_module_silent_before_the_write();
    void ip_change_reads_the_module_by_its_MAC();

private:
    void control(const QByteArray &line);
    // Every datagram the modules received since the last clear: hex and verdict.
    QList<QPair<QByteArray, QByteArray>> frames();
    QByteArrayList frame_hex();

    SimClient sim;
    ModalDriver modal;
};

void tst_usr_dialogs::control(const QByteArray &line)
{
    QVERIFY2(sim.ok(line), qPrintable(sim.error()));
}

QList<QPair<QByteArray, QByteArray>> tst_usr_dialogs::frames()
{
    return sim.usr_frames();
}

QByteArrayList tst_usr_dialogs::frame_hex()
{
    QByteArrayList hex;
    for (const auto &frame : frames())
        hex << frame.first;
    return hex;
}

void tst_usr_dialogs::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("KM_ISOLATED"), "run through scripts/ns-run");
    QCOMPARE(open_log(), 1);
    control("usr reset");
}

void tst_usr_dialogs::init()
{
    control("usr reset");
    modal.clear_messages();
}

void tst_usr_dialogs::cleanupTestCase()
{
    close_log();
    QFile file(QString::fromStdString(log_file_path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    for (const QString &password : passwords) {
        QVERIFY2(!log.contains(password.toUtf8()), "a password reached the event log");
        QVERIFY(!modal.messages().join('\n').contains(password));
    }
}

void tst_usr_dialogs::hardware_listed_in_arrival_order()
{
    const double cpu_before = process_cpu_seconds();
    QElapsedTimer wall;
    wall.start();
    Heartbeat heartbeat;
    Select_hardware_Dialog dialog;
    // The list says what goes on while the search runs, and the event loop keeps running.
    QVERIFY(dialog.is_searching());
    QCOMPARE(child<QComboBox>(&dialog, "comboBox")->placeholderText(),
             QStringLiteral("Searching for modules…"));
    QVERIFY(!child<QPushButton>(&dialog, "pushButton_Continue")->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "pushButton_Refresh")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 10000);
    QVERIFY2(wall.elapsed() >= 1450, "the receive window closed early");
    qInfo("search through the dialog: %.1f ms CPU in %lld ms wall, %d ticks, longest gap %lld ms",
          (process_cpu_seconds() - cpu_before) * 1000, wall.elapsed(), heartbeat.ticks,
          heartbeat.longest_gap);
    QVERIFY2(heartbeat.ticks >= 20, "the timer did not fire during the search window");

    QCOMPARE(dialog.size(), QSize(405, 341));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.windowTitle(), title);
    QVERIFY(!dialog.windowIcon().isNull());
    auto *list = child<QComboBox>(&dialog, "comboBox");
    QCOMPARE(list->count(), 2);
    // The sender's address, three blanks and the name; an all-zero name leaves the blanks.
    QCOMPARE(list->itemText(0), module0_ip + "   ROOM1");
    QCOMPARE(list->itemText(1), module1_ip + "   ");
    QCOMPARE(dialog.get_chosen_IP(), module0_ip);
    QVERIFY(child<QPushButton>(&dialog, "pushButton_Refresh")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "pushButton_Continue")->isEnabled());
    QCOMPARE(frame_hex(), QByteArrayList{search_frame_hex});

    modal.then([](QWidget *w) {
        child<QComboBox>(w, "comboBox")->setCurrentIndex(1);
        ModalDriver::click(w, "pushButton_Continue");
    });
    dialog.exec();
    QCOMPARE(dialog.get_chosen_IP(), module1_ip);
    QVERIFY(!dialog.is_closed_by_user());

    modal.then_close();
    dialog.exec();
    QVERIFY(dialog.is_closed_by_user());

    // Continue clears the flag again; Escape cancels as the close button does.
    modal.then_click("pushButton_Continue");
    dialog.exec();
    QVERIFY(!dialog.is_closed_by_user());
    modal.then([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    dialog.exec();
    QVERIFY(dialog.is_closed_by_user());

    QVERIFY(modal.messages().isEmpty());
}

void tst_usr_dialogs::hardware_return_continues()
{
    // Return on a fresh dialog continues with the chosen module; it does not search again.
    Select_hardware_Dialog dialog;
    modal.then([&dialog](QWidget *w) {
        [[maybe_unused]] const bool ended =
            QTest::qWaitFor([&] { return !dialog.is_searching(); }, 10000);
        QTest::keyClick(w, Qt::Key_Return);
        // The dialog clicks its default button with a short animation.
        if (!QTest::qWaitFor([w] { return !w->isVisible(); }, 2000))
            w->close(); // still open: the key went elsewhere
    });
    dialog.exec();
    QVERIFY(!dialog.is_closed_by_user());
    QCOMPARE(dialog.get_chosen_IP(), module0_ip);
    QCOMPARE(frame_hex(), QByteArrayList{search_frame_hex});
}

void tst_usr_dialogs::hardware_list_drops_duplicates()
{
    control("usr fault 0 repeat");
    Select_hardware_Dialog dialog;
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 10000);
    auto *list = child<QComboBox>(&dialog, "comboBox");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), module0_ip + "   ROOM1");

    // Refresh replaces the whole list and chooses its first entry again.
    list->setCurrentIndex(1);
    QCOMPARE(dialog.get_chosen_IP(), module1_ip);
    control("usr fault 0 silent");
    dialog.show();
    ModalDriver::click(&dialog, "pushButton_Refresh");
    QVERIFY(dialog.is_searching());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 10000);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), module1_ip + "   ");
    QCOMPARE(dialog.get_chosen_IP(), module1_ip);
    QVERIFY(!dialog.is_closed_by_user());
    QVERIFY(child<QPushButton>(&dialog, "pushButton_Continue")->isEnabled());
}

void tst_usr_dialogs::no_hardware_ends_program_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("output");
    const QStringList warning{"message: No hardware online"};
    QTest::newRow("first search") << "no-hardware" << 1 << warning;
    QTest::newRow("refresh") << "no-hardware-on-refresh" << 1 << warning;
    // A later wizard run: a warning, and the dialog ends as cancelled.
    QTest::newRow("later run") << "no-hardware-later" << 0
                               << QStringList{"message: No hardware online", "cancelled"};
}

void tst_usr_dialogs::no_hardware_ends_program()
{
    QFETCH(QString, mode);
    QFETCH(int, exit_code);
    QFETCH(QStringList, output);
    if (mode != QLatin1String("no-hardware-on-refresh")) {
        control("usr fault 0 silent");
        control("usr fault 1 silent");
    }
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {"--child", mode});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exit_code);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             output);

    QFile log(home.path() + "/Documents/KM_log.txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()), QStringLiteral("Start.........\n"));
}

void tst_usr_dialogs::login_validation_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    // The lengths are checked before the empty fields.
    QTest::newRow("username of 7, empty password") << "admin12"
                                                   << ""
                                                   << "Username is too long";
    QTest::newRow("username of 6, password of 7") << "admin1"
                                                  << "s3cr3t7"
                                                  << "Password is too long";
    QTest::newRow("empty username, password of 7") << ""
                                                   << "s3cr3t7"
                                                   << "Password is too long";
    // The fields hold bytes: six characters, eight bytes.
    QTest::newRow("username of 6 characters in 8 bytes") << "üsér12"
                                                         << "pw"
                                                         << "Username is too long";
    QTest::newRow("both empty") << ""
                                << ""
                                << "Enter username";
    QTest::newRow("empty password") << "admin"
                                    << ""
                                    << "Enter password";
}

void tst_usr_dialogs::login_validation()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, message);

    Credentials_Dialog dialog(module0_ip);
    dialog.show();
    child<QLineEdit>(&dialog, "lineEdit_username")->setText(username);
    child<QLineEdit>(&dialog, "lineEdit_password")->setText(password);
    ModalDriver::click(&dialog, "pushButton_ip_allocation");

    QCOMPARE(modal.messages(), QStringList{message});
    QCOMPARE(modal.message_icons(), QList<int>{QMessageBox::Warning});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.get_username(), username);
    QCOMPARE(dialog.get_ip_allocation_result(), QString());
    QVERIFY(frames().isEmpty());
}

void tst_usr_dialogs::hardware_address_conflict()
{
    // Another device answers first from module 0's address, with a name and MAC of its own:
    // both are listed, and of the two answers from the address the last one counts.
    control("usr fault 0 conflict");
    Select_hardware_Dialog dialog;
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 10000);
    auto *list = child<QComboBox>(&dialog, "comboBox");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), module0_ip + "   CONFLICT");
    QCOMPARE(list->itemText(1), module0_ip + "   ROOM1");
    QCOMPARE(dialog.get_chosen_IP(), module0_ip);
    QVERIFY(dialog.get_chosen_reply());
    QCOMPARE(dialog.get_chosen_reply()->mac_hex, QStringLiteral("d8b04c000001"));
    QCOMPARE(dialog.get_chosen_interface(), dialog.get_chosen_reply()->interface_index);
    QVERIFY(dialog.get_chosen_interface() > 0);
}

void tst_usr_dialogs::login_result_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("credentials"); // bytes 9..20 of the login frame

    QTest::newRow("static module")
        << module0_ip << "admin"
        << "s3cr3t"
        << "80" << QStringList{} << QByteArray("61646d696e00733363723374");
    QTest::newRow("DHCP module") << module1_ip << "root"
                                 << "toor"
                                 << "00" << QStringList{} << QByteArray("726f6f740000746f6f720000");
    QTest::newRow("wrong password")
        << module0_ip << "admin"
        << "wrong"
        << "-1" << QStringList{"Bad credentials"} << QByteArray("61646d696e0077726f6e6700");
    QTest::newRow("blanks are sent as typed")
        << module0_ip << "  "
        << "s3cr3t"
        << "-1" << QStringList{"Bad credentials"} << QByteArray("202000000000733363723374");
}

void tst_usr_dialogs::login_result()
{
    QFETCH(QString, address);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, result);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, credentials);

    Credentials_Dialog dialog(address);
    QCOMPARE(dialog.size(), QSize(405, 205));
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(child<QLabel>(&dialog, "label_current_ip")->text(), address);
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_password")->echoMode(), QLineEdit::Password);

    modal.then([&](QWidget *w) {
        QTest::keyClicks(child<QLineEdit>(w, "lineEdit_username"), username);
        QTest::keyClicks(child<QLineEdit>(w, "lineEdit_password"), password);
        ModalDriver::click(w, "pushButton_ip_allocation");
    });
    dialog.exec();
    QVERIFY(modal.wait_done());

    QCOMPARE(dialog.get_ip_allocation_result(), result);
    QVERIFY(!dialog.is_closed_by_user());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.get_username(), username);
    const bool refused = result == QLatin1String("-1");
    // After a refusal the username stays, the password is emptied and has the focus.
    QCOMPARE(dialog.get_password(), refused ? QString() : password);
    if (refused)
        QCOMPARE(dialog.focusWidget(), child<QLineEdit>(&dialog, "lineEdit_password"));
    QCOMPARE(modal.messages(), messages);
    // The wait's end is said after a login; a refusal's box has said how it ended.
    QCOMPARE(last_notice(&dialog),
             refused ? QStringLiteral("Logging in…") : QStringLiteral("Done"));
    const QByteArrayList sent = frame_hex();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0], search_frame_hex);
    QCOMPARE(sent[1].left(6), QByteArray("ff1303"));
    QCOMPARE(sent[1].mid(18, 24), credentials);
}

void tst_usr_dialogs::login_closed_by_user_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("logging_in"); // closed while the login runs
    QTest::newRow("close button") << false << false;
    QTest::newRow("Escape") << true << false;
    QTest::newRow("close button during the login") << false << true;
    QTest::newRow("Escape during the login") << true << true;
}

void tst_usr_dialogs::login_closed_by_user()
{
    QFETCH(bool, escape);
    QFETCH(bool, logging_in);
    Credentials_Dialog dialog(module0_ip);
    modal.then([escape, logging_in, &dialog](QWidget *w) {
        if (logging_in) {
            child<QLineEdit>(w, "lineEdit_username")->setText("admin");
            child<QLineEdit>(w, "lineEdit_password")->setText("s3cr3t");
            ModalDriver::click(w, "pushButton_ip_allocation");
            QVERIFY(dialog.is_logging_in());
            QCOMPARE(status_text(w), QStringLiteral("Logging in…"));
        }
        if (escape)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->close();
    });
    dialog.exec();
    QVERIFY(dialog.is_closed_by_user());
    QVERIFY(!dialog.is_logging_in());
    QCOMPARE(dialog.get_ip_allocation_result(), QString());
    // The search under way stops at once: no login frame follows it.
    QTest::qWait(2500);
    QCOMPARE(frame_hex(), logging_in ? QByteArrayList{search_frame_hex} : QByteArrayList{});
    QVERIFY(modal.messages().isEmpty());
}

void tst_usr_dialogs::ip_settings_read_at_construction_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<usr::Ip_allocation>("allocation");
    QTest::addColumn<QStringList>("fields"); // IPv4 address, subnet mask, gateway
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");

    QTest::newRow("static: fields editable")
        << module0_ip << "admin"
        << "s3cr3t" << usr::Ip_allocation::static_ip
        << QStringList{module0_ip, "255.255.255.0", "10.99.0.1"} << "ROOM1"
        << "d8b04c000001";
    QTest::newRow("DHCP: fields disabled but filled")
        << module1_ip << "root"
        << "toor" << usr::Ip_allocation::dhcp << QStringList{module1_ip, "255.255.0.0", "10.99.0.2"}
        << ""
        << "d8b04c000002";
}

void tst_usr_dialogs::ip_settings_read_at_construction()
{
    QFETCH(QString, address);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(usr::Ip_allocation, allocation);
    QFETCH(QStringList, fields);
    QFETCH(QString, name);
    QFETCH(QString, mac);

    IP_Settings_Dialog dialog(logged_in_record(address, username, password, allocation));
    // Opens at once; the fields fill when the module's reply is in.
    QVERIFY(dialog.is_busy());
    QVERIFY(!child<QPushButton>(&dialog, "pushButton_Connect")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_busy(), 10000);
    QCOMPARE(dialog.size(), QSize(500, 450));
    QCOMPARE(dialog.windowTitle(), title);
    const bool fixed = allocation == usr::Ip_allocation::static_ip;
    QCOMPARE(child<QRadioButton>(&dialog, "radioButton_Static")->isChecked(), fixed);
    QCOMPARE(child<QRadioButton>(&dialog, "radioButton_DHCP")->isChecked(), !fixed);
    const char *edits[] = {"lineEdit_IPv4_Address", "lineEdit_Subnet_Mask",
                           "lineEdit_Default_Gateway"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(child<QLineEdit>(&dialog, edits[i])->text(), fields[i]);
        QCOMPARE(child<QLineEdit>(&dialog, edits[i])->isEnabled(), fixed);
    }
    QCOMPARE(child<QLabel>(&dialog, "label_IP")->text(), address);
    // Reached with Tab and named, also where a DHCP module's fields are disabled.
    QVERIFY(child<QLabel>(&dialog, "label_IP")->focusPolicy() & Qt::TabFocus);
    QCOMPARE(QAccessible::queryAccessibleInterface(child<QLabel>(&dialog, "label_IP"))
                 ->text(QAccessible::Name),
             QStringLiteral("Module address: ") + address);
    QCOMPARE(dialog.module_record().address, address);
    QCOMPARE(dialog.module_record().static_IP, fields[0]);
    QCOMPARE(dialog.module_record().subnet_mask, fields[1]);
    QCOMPARE(dialog.module_record().gateway, fields[2]);
    QCOMPARE(dialog.module_record().name, name);
    QCOMPARE(dialog.module_record().MAC_hex, mac);
    QCOMPARE(dialog.module_record().ip_allocation, allocation);
    QCOMPARE(dialog.module_record().username, username);
    QCOMPARE(dialog.module_record().password, password);
    // One search and one login answer all the readers.
    QCOMPARE(frame_hex().size(), 2);
    QVERIFY(modal.messages().isEmpty());

    // The other radio button switches the view and the mode of the next change; the record
    // keeps what the module holds.
    dialog.show();
    // The focus is on the radio button that shows the module's mode.
    QCOMPARE(dialog.focusWidget(),
             child<QRadioButton>(&dialog, fixed ? "radioButton_Static" : "radioButton_DHCP"));
    auto *other = child<QRadioButton>(&dialog, fixed ? "radioButton_DHCP" : "radioButton_Static");
    QVERIFY(click_button(other));
    QVERIFY(other->isChecked());
    QCOMPARE(dialog.module_record().ip_allocation, allocation);
    QCOMPARE(child<QLineEdit>(&dialog, edits[0])->isEnabled(), !fixed);

    dialog.hide(); // shown modally from here on
    modal.then_click("pushButton_Connect");
    dialog.exec();
    QVERIFY(!dialog.is_closed_by_user());
    modal.then_close();
    dialog.exec();
    QVERIFY(dialog.is_closed_by_user());
    QCOMPARE(frame_hex().size(), 2);
}

void tst_usr_dialogs::ip_settings_read_refused()
{
    // The dialog shows what the login's outcome says: the refusal, then the settings it
    // could not read; the fields hold "-1" and the record keeps its allocation.
    IP_Settings_Dialog dialog(
        logged_in_record(module0_ip, "admin", "wrong", usr::Ip_allocation::static_ip));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_busy(), 10000);
    QCOMPARE(modal.messages(), (QStringList{"Bad credentials", "Get static IP error"}));
    for (const char *edit :
         {"lineEdit_IPv4_Address", "lineEdit_Subnet_Mask", "lineEdit_Default_Gateway"})
        QCOMPARE(child<QLineEdit>(&dialog, edit)->text(), QStringLiteral("-1"));
    QCOMPARE(dialog.module_record().ip_allocation, usr::Ip_allocation::static_ip);
    QCOMPARE(dialog.module_record().MAC_hex, QStringLiteral("d8b04c000001"));
    QVERIFY(child<QPushButton>(&dialog, "pushButton_Connect")->isEnabled());
    QCOMPARE(frame_hex().size(), 2);
}

void tst_usr_dialogs::ip_settings_refuse_bad_addresses_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("address part above 255")
        << "lineEdit_IPv4_Address"
        << "10.99.0.999"
        << "Error in applying IP: the IPv4 Address 10.99.0.999 is not an address";
    QTest::newRow("mask part above 255")
        << "lineEdit_Subnet_Mask"
        << "255.255.0.300"
        << "Error in applying IP: the Subnet Mask 255.255.0.300 is not an address";
    QTest::newRow("gateway of three parts")
        << "lineEdit_Default_Gateway"
        << "10.77.0"
        << "Error in applying IP: the Default Gateway 10.77.0 is not an address";
    QTest::newRow("address part of four digits")
        << "lineEdit_IPv4_Address"
        << "10.99.0.0040"
        << "Error in applying IP: the IPv4 Address 10.99.0.0040 is not an address";
    QTest::newRow("blanks around the mask")
        << "lineEdit_Subnet_Mask"
        << " 255.255.255.0 "
        << "Error in applying IP: the Subnet Mask  255.255.255.0  is not an address";
    QTest::newRow("empty gateway") << "lineEdit_Default_Gateway"
                                   << ""
                                   << "Error in applying IP: the Default Gateway is empty";
}

void tst_usr_dialogs::ip_settings_refuse_bad_addresses()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);

    IP_Settings_Dialog dialog(
        logged_in_record(module0_ip, "admin", "s3cr3t", usr::Ip_allocation::static_ip));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_busy(), 10000);
    control("usr clear");
    dialog.show();
    dialog.findChild<QLineEdit *>(field)->setText(text);
    QStringList statuses;
    modal.then_message([&](QWidget *) { statuses << status_text(&dialog); });
    QElapsedTimer wall;
    wall.start();
    ModalDriver::click(&dialog, "pushButton_Apply_IP");
    QTRY_VERIFY_WITH_TIMEOUT(!modal.messages().isEmpty(), 1000);
    QVERIFY2(wall.elapsed() < 1000, qPrintable(QString::number(wall.elapsed())));

    // Refused before anything starts: one box, no waiting text, nothing sent, the dialog as
    // it was.
    QCOMPARE(modal.messages(), QStringList{message});
    QCOMPARE(modal.message_icons(), QList<int>{QMessageBox::Warning});
    QCOMPARE(statuses, QStringList{QString()});
    QVERIFY(!dialog.is_busy());
    QTest::qWait(300);
    QCOMPARE(modal.messages().size(), 1);
    QCOMPARE(frame_hex(), QByteArrayList{});
    for (const char *name :
         {"pushButton_Apply_IP", "pushButton_Connect", "radioButton_DHCP", "radioButton_Static"})
        QVERIFY2(dialog.findChild<QWidget *>(name)->isEnabled(), name);
    QVERIFY(child<QRadioButton>(&dialog, "radioButton_Static")->isChecked());
    QCOMPARE(dialog.module_record().address, module0_ip);
    QCOMPARE(dialog.findChild<QLineEdit *>(field)->text(), text);
    QCOMPARE(status_text(&dialog), QString());
}

void tst_usr_dialogs::ip_change_finds_module_again_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<usr::Ip_allocation>("allocation");
    QTest::addColumn<QString>("typed_IP"); // empty: the DHCP view sends what it read
    QTest::addColumn<QString>("moved_to");
    QTest::addColumn<int>("wait_ms");
    QTest::addColumn<int>("whole_wait_s"); // the first number of the countdown

    // The write's search, the restart, the find-again bound and a login.
    QTest::newRow("static, new address")
        << module0_ip << "admin"
        << "s3cr3t" << usr::Ip_allocation::static_ip << "10.99.0.40"
        << "10.99.0.40" << 3500 << 13;
    QTest::newRow("DHCP") << module1_ip << "root"
                          << "toor" << usr::Ip_allocation::dhcp << QString() << module1_dhcp_ip
                          << 6000 << 16;
}

void tst_usr_dialogs::ip_change_finds_module_again()
{
    QFETCH(QString, address);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(usr::Ip_allocation, allocation);
    QFETCH(QString, typed_IP);
    QFETCH(QString, moved_to);
    QFETCH(int, wait_ms);
    QFETCH(int, whole_wait_s);

    IP_Settings_Dialog dialog(logged_in_record(address, username, password, allocation));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_busy(), 10000);
    control("usr clear");
    dialog.show();
    if (!typed_IP.isEmpty())
        child<QLineEdit>(&dialog, "lineEdit_IPv4_Address")->setText(typed_IP);

    Heartbeat heartbeat;
    Countdown_watch seconds;
    QElapsedTimer wall;
    wall.start();
    ModalDriver::click(&dialog, "pushButton_Apply_IP");
    seconds.sample();
    // The waiting text is inside the dialog, with the seconds that remain.
    QCOMPARE(status_text(&dialog),
             QStringLiteral("Please wait for changes to be made (%1 s)").arg(whole_wait_s));
    for (const char *name :
         {"pushButton_Apply_IP", "pushButton_Connect", "radioButton_DHCP", "radioButton_Static"})
        QVERIFY2(!dialog.findChild<QWidget *>(name)->isEnabled(), name);

    // Once the write is out, the change cannot be cancelled by Escape or by closing the
    // window; the dialog says why.
    QTRY_VERIFY_WITH_TIMEOUT(frames().size() >= 3, 5000);
    const qint64 written = wall.elapsed();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible() && !dialog.is_closed_by_user());
    QVERIFY(status_text(&dialog).contains("cannot be cancelled"));
    QTRY_VERIFY(status_text(&dialog).startsWith("Please wait"));
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible() && !dialog.is_closed_by_user());
    QVERIFY(status_text(&dialog).contains("cannot be cancelled"));
    QTRY_VERIFY_WITH_TIMEOUT(frames().size() >= 4, 10000);
    const qint64 waited = wall.elapsed() - written;

    QTRY_VERIFY_WITH_TIMEOUT(!modal.messages().isEmpty(), 20000);
    QCOMPARE(modal.messages(), QStringList{"The IP was applied successfully"});
    QCOMPARE(modal.message_icons(), QList<int>{QMessageBox::Information});
    QCOMPARE(status_text(&dialog), QString());
    QVERIFY(child<QPushButton>(&dialog, "pushButton_Connect")->isEnabled());

    // The wait between the write and the search for the module is the mode's; the event
    // loop ran all along.
    qInfo("waited about %lld ms, longest gap of the event loop %lld ms", waited,
          heartbeat.longest_gap);
    QVERIFY2(waited >= wait_ms - 50 && waited <= wait_ms + 600,
             qPrintable(QString::number(waited)));
    QVERIFY2(heartbeat.ticks > wait_ms / 20, "the event loop did not run during the change");
    // One deadline: the seconds shown only go down, and never to 0 while the change runs.
    qInfo("countdown: %s", qPrintable(seconds.shown_text()));
    QCOMPARE(seconds.shown.value(0), whole_wait_s);
    QVERIFY2(seconds.only_down(), qPrintable(seconds.shown_text()));
    QVERIFY2(!seconds.shown.contains(0), qPrintable(seconds.shown_text()));

    QCOMPARE(dialog.module_record().address, moved_to);
    QCOMPARE(child<QLabel>(&dialog, "label_IP")->text(), moved_to);
    QCOMPARE(dialog.module_record().static_IP, moved_to);
    const auto sent = frames();
    QVERIFY(sent.size() >= 5);
    QCOMPARE(sent[1].first.left(6), QByteArray("ff5605"));
    QCOMPARE(sent[1].second, QByteArray("ok"));
    QCOMPARE(sent[2].first.left(6), QByteArray("ff1304"));
    QCOMPARE(sent.last().first.left(6), QByteArray("ff1303"));
    QCOMPARE(sent.last().second, QByteArray("ok"));

    dialog.hide();
    modal.then_click("pushButton_Connect");
    dialog.exec();
    QVERIFY(!dialog.is_closed_by_user());
}

void tst_usr_dialogs::ip_change_module_vanishes()
{
    IP_Settings_Dialog dialog(
        logged_in_record(module0_ip, "admin", "s3cr3t", usr::Ip_allocation::static_ip));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_busy(), 10000);
    control("usr set 0 hang 600000"); // silent for good after the commit
    control("usr clear");
    dialog.show();
    child<QLineEdit>(&dialog, "lineEdit_IPv4_Address")->setText("10.99.0.40");
    QElapsedTimer wall;
    wall.start();
    ModalDriver::click(&dialog, "pushButton_Apply_IP");
    QTRY_VERIFY_WITH_TIMEOUT(!modal.messages().isEmpty(), 20000);
    // The restart, then the find-again bound of 6 s (the last search may start just before).
    qInfo("gave up after %lld ms", wall.elapsed());
    QVERIFY2(wall.elapsed() >= 3500 + 6000, "the module was not looked for long enough");
    QVERIFY2(wall.elapsed() < 3500 + 6000 + 3000,
             "the dialog kept looking for a module that is gone");

    QCOMPARE(modal.messages(), QStringList{"The module was not found again after the change"});
    QCOMPARE(modal.message_icons(), QList<int>{QMessageBox::Warning});
    // The write (a search, settings and commit), then searches only: no login to a module
    // that is gone.
    const QByteArrayList sent = frame_hex();
    QVERIFY(sent.size() >= 4);
    QCOMPARE(sent[0], search_frame_hex);
    QCOMPARE(sent[1].left(6), QByteArray("ff5605"));
    QCOMPARE(sent[2].left(6), QByteArray("ff1304"));
    for (int i = 3; i < sent.size(); ++i)
        QCOMPARE(sent[i], search_frame_hex);
    QFile log(QString::fromStdString(log_file_path()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("The module was not found again after the change"));
    QCOMPARE(dialog.module_record().address, module0_ip);
    QCOMPARE(child<QLabel>(&dialog, "label_IP")->text(), module0_ip);
    QCOMPARE(status_text(&dialog), QString());
    QVERIFY(child<QPushButton>(&dialog, "pushButton_Connect")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "pushButton_Apply_IP")->isEnabled());
}

void tst_usr_dialogs::ip_change_module_silent_before_the_write()
{
    // The write's search finds nothing: the dialog shows the write's reason (logged), then
    // its own box; nothing but the search was sent.
    IP_Settings_Dialog dialog(
        logged_in_record(module0_ip, "admin", "s3cr3t", usr::Ip_allocation::static_ip));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_busy(), 10000);
    control("usr fault 0 silent");
    control("usr clear");
    dialog.show();
    ModalDriver::click(&dialog, "pushButton_Apply_IP");
    QTRY_VERIFY_WITH_TIMEOUT(modal.messages().size() == 2, 10000);
    QCOMPARE(modal.messages(), (QStringList{"Error in the setup of USR", "Error in applying IP"}));
    QCOMPARE(frame_hex(), QByteArrayList{search_frame_hex});
    QFile log(QString::fromStdString(log_file_path()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Error in the setup of USR"));
    QVERIFY(!dialog.is_busy());
    QVERIFY(child<QPushButton>(&dialog, "pushButton_Apply_IP")->isEnabled());
}

void tst_usr_dialogs::ip_change_reads_the_module_by_its_MAC()
{
    // Module 1 takes over module 0's old address once module 0 has moved, and would accept
    // module 0's credentials: the settings read after the change must still be module 0's.
    const QString moved_to = QStringLiteral("10.99.0.40");
    control("usr set 1 user admin");
    control("usr set 1 pass s3cr3t");
    IP_Settings_Dialog dialog(
        logged_in_record(module0_ip, "admin", "s3cr3t", usr::Ip_allocation::static_ip));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_busy(), 10000);
    const QString mac = dialog.module_record().MAC_hex;
    QCOMPARE(mac, QStringLiteral("d8b04c000001"));
    control("usr clear");
    dialog.show();
    child<QLineEdit>(&dialog, "lineEdit_IPv4_Address")->setText(moved_to);
    ModalDriver::click(&dialog, "pushButton_Apply_IP");

    // The dialog waits 3.5 s after the write; module 0 is back at its new address after its
    // restart of 1.5 s, and module 1 moves in well before the dialog looks again.
    const auto module0_moved = [this, &moved_to] {
        QByteArray modules;
        return sim.ok("usr list", &modules) &&
               modules.split(';').value(0).contains("ip=" + moved_to.toUtf8() + ",") &&
               modules.split(';').value(0).contains("state=up");
    };
    QTRY_VERIFY_WITH_TIMEOUT(module0_moved(), 5000);
    control("usr set 1 ip " + module0_ip.toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(!modal.messages().isEmpty(), 20000);
    QCOMPARE(modal.messages(), QStringList{"The IP was applied successfully"});

    const USR_module_record &record = dialog.module_record();
    QCOMPARE(record.address, moved_to);
    QCOMPARE(record.MAC_hex, mac);
    QCOMPARE(record.name, QStringLiteral("ROOM1"));
    QCOMPARE(record.static_IP, moved_to);
    QCOMPARE(record.subnet_mask, QStringLiteral("255.255.255.0"));
    QCOMPARE(record.gateway, QStringLiteral("10.99.0.1"));
    QCOMPARE(record.ip_allocation, usr::Ip_allocation::static_ip);
    // Every login after the change names module 0.
    int logins = 0;
    for (const QByteArray &hex : frame_hex()) {
        if (!hex.startsWith("ff1303"))
            continue;
        ++logins;
        QCOMPARE(hex.mid(6, 12), mac.toLatin1());
    }
    QVERIFY(logins >= 1);
}

namespace {

// Runs in a child process: the program ends there.
int run_child(const QString &mode)
{
    open_log();
    ModalDriver modal;
    const auto print = [](QWidget *w) {
        std::printf("message: %s\n", qPrintable(qobject_cast<QMessageBox *>(w)->text()));
        std::fflush(stdout);
    };
    modal.then_message(print).then_message(print);
    if (mode == QLatin1String("no-hardware-later")) {
        Select_hardware_Dialog later(false);
        [[maybe_unused]] const bool ended =
            QTest::qWaitFor([&] { return !later.is_searching(); }, 10000);
        std::printf("%s\n", later.is_closed_by_user() ? "cancelled" : "not cancelled");
        return 0;
    }
    Select_hardware_Dialog dialog;
    if (mode == QLatin1String("no-hardware-on-refresh")) {
        [[maybe_unused]] const bool ended =
            QTest::qWaitFor([&] { return !dialog.is_searching(); }, 10000);
        SimClient sim;
        sim.ok("usr fault 0 silent");
        sim.ok("usr fault 1 silent");
        dialog.show();
        ModalDriver::click(&dialog, "pushButton_Refresh");
    }
    // The end of the search ends the program.
    QTest::qWait(10000);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return run_child(QString::fromUtf8(argv[2]));
    tst_usr_dialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_usr_dialogs.moc"
