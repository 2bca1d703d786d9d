// Admin Settings of the connected module: the main window's button, the dialog and the module's
// confirmation, over real UDP against km-sim's simulated module 0 (static, ROOM1) inside the
// test network namespace; module 1 (DHCP, LOBBY) for the allocation mode. See
// tests/CMakeLists.txt. What the window keeps of a change shows in its name label and in the
// frames of the next change.

#include "log/event_log.h"
#include "support/clicks.h"
#include "support/countdown_watch.h"
#include "support/modal_driver.h"
#include "support/network_checks.h"
#include "support/sim_client.h"
#include "support/window_view.h"
#include "usr/search_port.h"
#include "wizard/change_setting_for_usr_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

namespace {

const QString module_ip = QStringLiteral("10.99.0.30");
const QString dhcp_module_ip = QStringLiteral("10.99.0.31");
const QStringList passwords = {QStringLiteral("s3cr3t"), QStringLiteral("pw6new"),
                               QStringLiteral("newpw")};
const QString success = QStringLiteral("Settings were applied successfully");
const QByteArray search_frame_hex = "ff010102";

struct Settings_frame
{
    QByteArray current; // username and password fields, 12 bytes
    QByteArray name;    // 16 bytes
    QByteArray next;    // new username and password fields, 12 bytes
};

Settings_frame settings_fields(const QByteArray &hex)
{
    const QByteArray frame = QByteArray::fromHex(hex);
    return {frame.mid(9, 12), frame.mid(42, 16), frame.mid(58, 12)};
}

QByteArray field(const QByteArray &text, int width)
{
    return text + QByteArray(width - text.size(), '\0');
}

// The settings frame of a change whose form was left empty: the name and credentials the window
// keeps, and the allocation mode it holds.
struct Kept
{
    QByteArray current; // username and password fields
    QByteArray name;
    QByteArray allocation; // hex of the mode byte
};

// Fills the admin form and presses Apply.
ModalDriver::Action fill_and_apply(const QString &name, const QString &username,
                                   const QString &password)
{
    return [=](QWidget *w) {
        w->findChild<QLineEdit *>("lineEdit_Name")->setText(name);
        w->findChild<QLineEdit *>("lineEdit_Username")->setText(username);
        w->findChild<QLineEdit *>("lineEdit_Password")->setText(password);
        ModalDriver::click(w, "pushButton_Apply");
    };
}

} // namespace

class tst_usr_admin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void validation_data();
    void validation();
    void new_password_alone();
    void new_name_and_longest_username_data();
    void new_name_and_longest_username();
    void first_search_waits_for_the_restart();
    void slow_restart_is_waited_for();
    void change_cannot_be_cancelled();
    void dhcp_module_stays_on_dhcp();
    void old_name_after_restart_data();
    void old_name_after_restart();
    void unconfirmed_change_keeps_credentials_data();
    void unconfirmed_change_keeps_credentials();
    void confirmation_ends_when_search_port_taken();

private:
    void control(const QByteArray &line);
    QList<QPair<QByteArray, QByteArray>> frames();
    // Runs Admin Settings from the main window's button with the given modal actions.
    void admin_settings(const ModalDriver::Action &action);
    // Presses Admin Settings; returns once its dialog has ended.
    bool press_admin_settings();
    // A new window, set up by its wizard on the network method with the module at address
    // (admin, s3cr3t), showing its name; the frames of the set-up are dropped.
    void connect_window(const QString &address, const QString &name);
    // What the window keeps: the frame of a confirmed change with an empty form, on the
    // module as the last change left it, or as it was at the start (reset_module).
    Kept kept_by_window(bool reset_module = false);
    QString name_label() const;

    SimClient sim;
    ModalDriver modal;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
};

void tst_usr_admin::control(const QByteArray &line)
{
    QVERIFY2(sim.ok(line), qPrintable(sim.error()));
}

QList<QPair<QByteArray, QByteArray>> tst_usr_admin::frames()
{
    return sim.usr_frames();
}

bool tst_usr_admin::press_admin_settings()
{
    // The click returns once the slot has run the dialog to its end.
    return click_button(WindowView(*window).button("pushButton_Admin_Settings"));
}

void tst_usr_admin::admin_settings(const ModalDriver::Action &action)
{
    // A dialog left open by a warning is closed, so that an unexpected warning fails the
    // test instead of hanging it; after a success the dialog has closed itself.
    modal.then(action).then_accept_message().then_close();
    QVERIFY(press_admin_settings());
    modal.clear_actions();
}

Kept tst_usr_admin::kept_by_window(bool reset_module)
{
    if (!sim.ok(reset_module ? "usr reset" : "usr clear"))
        return {"(no answer from km-sim)", sim.error().toUtf8(), {}};
    modal.clear_messages();
    admin_settings(fill_and_apply("", "", ""));
    const auto sent = frames();
    if (modal.messages() != QStringList{success} || sent.value(1).second != "ok")
        return {"(change not confirmed)", modal.messages().join('\n').toUtf8(), {}};
    const QByteArray frame = QByteArray::fromHex(sent[1].first);
    return {frame.mid(9, 12), frame.mid(42, 16), frame.mid(24, 1).toHex()};
}

QString tst_usr_admin::name_label() const
{
    return WindowView(*window).label("label_name_of_USR")->text();
}

void tst_usr_admin::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("KM_ISOLATED"), "run through scripts/ns-run");
    // The log of this run, as the window's program opens it: no password may reach it.
    QCOMPARE(open_log(), 1);
}

void tst_usr_admin::init()
{
    control("usr reset");
    modal.clear_messages();
    // The form's own checks need no window; the DHCP test sets up its own.
    const QByteArray test = QTest::currentTestFunction();
    if (test != "validation" && test != "dhcp_module_stays_on_dhcp")
        connect_window(module_ip, QStringLiteral("ROOM1"));
}

void tst_usr_admin::connect_window(const QString &address, const QString &name)
{
    window.reset();
    modal.then_choose(QStringLiteral("radioButton_TCP_IP"), QStringLiteral("pushButton_continue"))
        .then([address](QWidget *w) { continue_with_module(w, address); })
        .then([](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_username"))
                ->setText(QStringLiteral("admin"));
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText(passwords[0]);
            ModalDriver::click(w, QStringLiteral("pushButton_ip_allocation"));
        })
        .then_click(QStringLiteral("pushButton_Connect"));
    window = std::make_unique<KM_Configuration_Tool_Quorin>();
    window->show();
    QVERIFY(modal.done());
    const WindowView view(*window);
    QCOMPARE(view.label("label_current_Ip")->text(), QStringLiteral("  IP: ") + address);
    QCOMPARE(view.label("label_name_of_USR")->text(), QStringLiteral("  Name: ") + name);
    QVERIFY(view.wait_until_live());
    QVERIFY(modal.messages().isEmpty());
    control("usr clear");
}

void tst_usr_admin::cleanup()
{
    window.reset();
}

void tst_usr_admin::cleanupTestCase()
{
    QFile file(QString::fromStdString(log_file_path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    QVERIFY(log.startsWith("Start"));
    for (const QString &password : passwords) {
        QVERIFY2(!log.contains(password.toUtf8()), "a password reached the event log");
        QVERIFY(!modal.messages().join('\n').contains(password));
    }
}

void tst_usr_admin::validation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    QTest::newRow("name of 17 and username of 7: the name first") << "ABCDEFGHIJKLMNOPQ"
                                                                  << "admin12"
                                                                  << ""
                                                                  << "Name of USR is too long";
    QTest::newRow("username of 7") << ""
                                   << "admin12"
                                   << "pw"
                                   << "Username is too long";
    QTest::newRow("password of 7") << "ROOM2"
                                   << ""
                                   << "s3cr3t7"
                                   << "Password is too long";
    // The field holds bytes: 16 characters, 19 bytes.
    QTest::newRow("name of 16 characters in 19 bytes") << "Zimmer-Größe-Süd"
                                                       << ""
                                                       << ""
                                                       << "Name of USR is too long";
}

void tst_usr_admin::validation()
{
    QFETCH(QString, name);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, message);

    Change_setting_for_USR_Dialog dialog(module_ip, module_ip, "255.255.255.0", "10.99.0.1",
                                         usr::Ip_allocation::static_ip, "admin", "s3cr3t", "ROOM1");
    QCOMPARE(dialog.size(), QSize(425, 341));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Quorin® Pylora Utility"));
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_Password")->echoMode(), QLineEdit::Password);
    dialog.show();
    fill_and_apply(name, username, password)(&dialog);

    QCOMPARE(modal.messages(), QStringList{message});
    QCOMPARE(modal.message_icons(), QList<int>{QMessageBox::Warning});
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.is_applied());
    QCOMPARE(dialog.get_username(), QStringLiteral("admin"));
    QVERIFY(frames().isEmpty());
}

void tst_usr_admin::new_password_alone()
{
    admin_settings(fill_and_apply("", "", "pw6new"));
    QCOMPARE(modal.messages(), QStringList{success});
    QCOMPARE(modal.message_icons(), QList<int>{QMessageBox::Information});
    QCOMPARE(name_label(), QStringLiteral("  Name: ROOM1"));

    auto sent = frames();
    QCOMPARE(sent.value(1).first.left(6), QByteArray("ff5605"));
    Settings_frame settings = settings_fields(sent[1].first);
    QCOMPARE(settings.current, field("admin", 6) + field("s3cr3t", 6));
    QCOMPARE(settings.name, field("ROOM1", 16));
    QCOMPARE(settings.next, field("admin", 6) + field("pw6new", 6));

    // The next Admin Settings authenticates with the new password and keeps the name.
    control("usr clear");
    modal.clear_messages();
    admin_settings(fill_and_apply("", "", ""));
    QCOMPARE(modal.messages(), QStringList{success});
    sent = frames();
    settings = settings_fields(sent.value(1).first);
    QCOMPARE(settings.current, field("admin", 6) + field("pw6new", 6));
    QCOMPARE(settings.name, field("ROOM1", 16));
    QCOMPARE(sent[1].second, QByteArray("ok"));
    QCOMPARE(sent[2].second, QByteArray("ok"));
}

void tst_usr_admin::new_name_and_longest_username_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("short name") << "ROOM2";
    // The whole field: no terminator, nothing cut.
    QTest::newRow("name of 16") << "Conference-Room2";
}

void tst_usr_admin::new_name_and_longest_username()
{
    QFETCH(QString, name);
    QElapsedTimer wall;
    wall.start();
    admin_settings(fill_and_apply(name, "root66", ""));
    qInfo("change confirmed after %lld ms", wall.elapsed());
    QCOMPARE(modal.messages(), QStringList{success});
    QCOMPARE(name_label(), QStringLiteral("  Name: ") + name);

    const auto sent = frames();
    QVERIFY(sent.size() >= 3);
    QCOMPARE(sent[1].first.left(6), QByteArray("ff5605"));
    const Settings_frame settings = settings_fields(sent[1].first);
    QCOMPARE(settings.name, field(name.toUtf8(), 16));
    QCOMPARE(settings.next, field("root66", 6) + field("s3cr3t", 6));
    // The commit follows, authenticated with the credentials the module had.
    QCOMPARE(sent[2].first.left(6), QByteArray("ff1304"));
    QCOMPARE(QByteArray::fromHex(sent[2].first).mid(9, 12), field("admin", 6) + field("s3cr3t", 6));
    QCOMPARE(sent[2].second, QByteArray("ok"));

    // The window keeps the new name and username with the old password.
    const Kept kept = kept_by_window();
    QCOMPARE(kept.current, field("root66", 6) + field("s3cr3t", 6));
    QCOMPARE(kept.name, field(name.toUtf8(), 16));
}

void tst_usr_admin::first_search_waits_for_the_restart()
{
    // When the commit and the first search after it reach the module, watched every 10 ms.
    QElapsedTimer clock;
    clock.start();
    qint64 commit_seen = -1;
    qint64 search_seen = -1;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        const auto sent = frames();
        for (int i = 0; i < sent.size(); ++i) {
            if (commit_seen < 0 && sent[i].first.startsWith("ff1304")) {
                commit_seen = clock.elapsed();
            } else if (commit_seen >= 0 && sent[i].first == search_frame_hex && i > 2) {
                search_seen = clock.elapsed();
                watch.stop();
                return;
            }
        }
    });
    watch.start(10);
    admin_settings(fill_and_apply("ROOM2", "", ""));
    QCOMPARE(modal.messages(), QStringList{success});
    QVERIFY(commit_seen >= 0 && search_seen >= 0);
    qInfo("first search %lld ms after the commit", search_seen - commit_seen);
    // Less a polling interval, by which the commit may have been seen late.
    QVERIFY2(search_seen - commit_seen >= 3500 - 20,
             qPrintable(QString::number(search_seen - commit_seen)));
}

void tst_usr_admin::slow_restart_is_waited_for()
{
    // Still silent when the first search after the change goes out.
    control("usr set 0 hang 4500");
    admin_settings(fill_and_apply("ROOM2", "", ""));
    QCOMPARE(modal.messages(), QStringList{success});
    QCOMPARE(name_label(), QStringLiteral("  Name: ROOM2"));
}

void tst_usr_admin::change_cannot_be_cancelled()
{
    // Escape and the close button leave the dialog open while the change runs; the seconds
    // shown start at the whole wait (the write's search, the restart, the search and login
    // bounds) and only go down.
    Countdown_watch seconds;
    QStringList statuses;
    bool open_after_escape = false;
    bool open_after_close = false;
    modal
        .then([&](QWidget *w) {
            fill_and_apply("ROOM2", "", "")(w);
            seconds.sample();
            const auto status = [w] {
                return w->findChild<QLabel *>(QStringLiteral("label_status"))->text();
            };
            statuses << status();
            QTRY_VERIFY_WITH_TIMEOUT(frames().size() >= 3, 5000); // the commit is out
            QTest::keyClick(w, Qt::Key_Escape);
            open_after_escape = w->isVisible();
            statuses << status();
            QTRY_VERIFY(status().startsWith("Please wait"));
            w->close();
            open_after_close = w->isVisible();
            statuses << status();
        })
        .then_accept_message()
        .then_close();
    QVERIFY(press_admin_settings());
    modal.clear_actions();
    QVERIFY(open_after_escape);
    QVERIFY(open_after_close);
    QCOMPARE(statuses.size(), 3);
    QCOMPARE(statuses[0], QStringLiteral("Please wait for changes to be made (13 s)"));
    QVERIFY2(statuses[1].contains("cannot be cancelled"), qPrintable(statuses[1]));
    QVERIFY2(statuses[2].contains("cannot be cancelled"), qPrintable(statuses[2]));
    // The change went on to its end.
    QCOMPARE(modal.messages(), QStringList{success});
    QCOMPARE(name_label(), QStringLiteral("  Name: ROOM2"));
    qInfo("countdown: %s", qPrintable(seconds.shown_text()));
    QCOMPARE(seconds.shown.value(0), 13);
    QVERIFY2(seconds.only_down(), qPrintable(seconds.shown_text()));
    QVERIFY2(!seconds.shown.contains(0), qPrintable(seconds.shown_text()));
}

void tst_usr_admin::dhcp_module_stays_on_dhcp()
{
    connect_window(dhcp_module_ip, QStringLiteral("LOBBY"));
    if (QTest::currentTestFailed())
        return;
    admin_settings(fill_and_apply("LOBBY2", "", ""));
    QCOMPARE(modal.messages(), QStringList{success});

    const auto sent = frames();
    QCOMPARE(sent.value(1).first.left(6), QByteArray("ff5605"));
    QCOMPARE(sent[1].second, QByteArray("ok"));
    const QByteArray frame = QByteArray::fromHex(sent[1].first);
    QCOMPARE(frame.mid(3, 6).toHex(), QByteArray("d8b04c000002"));
    QCOMPARE(frame.mid(24, 1).toHex(), QByteArray("00"));
    QByteArray modules;
    QVERIFY(sim.ok("usr list", &modules));
    const QByteArray dhcp_module = modules.split(';').value(1);
    QVERIFY2(dhcp_module.contains("ip=10.99.0.31,") && dhcp_module.contains("name=LOBBY2,") &&
                 dhcp_module.contains("mode=dhcp"),
             dhcp_module.constData());
    QCOMPARE(kept_by_window().allocation, QByteArray("00"));
}

void tst_usr_admin::old_name_after_restart_data()
{
    QTest::addColumn<int>("stale_ms");
    QTest::addColumn<QString>("warning"); // none: the change succeeds

    // Within the search bound: searched again until the new name is reported.
    QTest::newRow("old name for 2.5 s") << 2500 << QString();
    // The credentials are taken, the name is not.
    QTest::newRow("old name throughout")
        << 600000 << "The settings could not be confirmed: the module does not report the new name";
}

void tst_usr_admin::old_name_after_restart()
{
    QFETCH(int, stale_ms);
    QFETCH(QString, warning);
    control("usr fault 0 stale-name " + QByteArray::number(stale_ms));

    admin_settings(fill_and_apply("ROOM2", "", "pw6new"));
    const bool succeeds = warning.isEmpty();
    QCOMPARE(modal.messages(), QStringList{succeeds ? success : warning});
    QCOMPARE(modal.message_icons(),
             QList<int>{succeeds ? QMessageBox::Information : QMessageBox::Warning});
    const QString kept_name = succeeds ? "ROOM2" : "ROOM1";
    QCOMPARE(name_label(), QStringLiteral("  Name: ") + kept_name);

    // After the commit: searches until the new name came (or the bound), then the login.
    const auto sent = frames();
    int searches = 0;
    for (int i = 3; i < sent.size() && sent[i].first == search_frame_hex; ++i)
        ++searches;
    qInfo("%d searches after the commit", searches);
    QVERIFY2(searches >= 2, "the module answering under its old name was not searched again");
    QCOMPARE(sent.last().first.left(6), QByteArray("ff1303"));

    // The new password is kept either way, the name only when it was confirmed.
    control("usr fault 0 none");
    const Kept kept = kept_by_window();
    QCOMPARE(kept.current, field("admin", 6) + field("pw6new", 6));
    QCOMPARE(kept.name, field(kept_name.toUtf8(), 16));
}

void tst_usr_admin::unconfirmed_change_keeps_credentials_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("warning");

    QTest::newRow("module ignores the frames")
        << QByteArray("usr fault 0 ignore-writes")
        << "The settings could not be confirmed: the module does not report the new name; the "
           "module does not accept the new username and password";
    QTest::newRow("module vanishes after them")
        << QByteArray("usr set 0 hang 600000")
        << "The module did not answer after the change: the new name and credentials could not "
           "be confirmed";
}

void tst_usr_admin::unconfirmed_change_keeps_credentials()
{
    QFETCH(QByteArray, fault);
    QFETCH(QString, warning);
    control(fault);

    QElapsedTimer wall;
    wall.start();
    // The warning leaves the dialog open; the user then closes it.
    modal.then(fill_and_apply("ROOM3", "", "newpw")).then_accept_message().then_close();
    QVERIFY(press_admin_settings());
    qInfo("gave up after %lld ms", wall.elapsed());
    QVERIFY2(wall.elapsed() < 15000, "the confirmation was not bounded");
    QCOMPARE(modal.messages(), QStringList{warning});
    QCOMPARE(modal.message_icons(), QList<int>{QMessageBox::Warning});
    // Never set by a change that was not confirmed.
    QCOMPARE(name_label(), QStringLiteral("  Name: ROOM1"));

    // The module back as it was: the next Admin Settings works with the kept credentials.
    const Kept kept = kept_by_window(true);
    QCOMPARE(kept.current, field("admin", 6) + field("s3cr3t", 6));
    QCOMPARE(kept.name, field("ROOM1", 16));
}

void tst_usr_admin::confirmation_ends_when_search_port_taken()
{
    // The port is taken once the commit is out, so only the confirmation cannot search.
    QUdpSocket holder;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        const auto sent = frames();
        if (sent.size() >= 3 && sent[2].first.startsWith("ff1304")) {
            watch.stop();
            QVERIFY(holder.bind(QHostAddress::AnyIPv4, 4242, QAbstractSocket::DontShareAddress));
        }
    });
    watch.start(50);
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Error binding to port: ")));

    QElapsedTimer wall;
    wall.start();
    modal.then(fill_and_apply("", "", "pw6new")).then_accept_message().then_close();
    QVERIFY(press_admin_settings());
    // The change's own search, the module's restart, and one wait for the port.
    QVERIFY2(wall.elapsed() < 1500 + 3500 + usr::search_port_wait_ms + 2000,
             "the confirmation kept retrying a search that cannot run");
    QCOMPARE(holder.state(), QAbstractSocket::BoundState);
    QCOMPARE(modal.messages(),
             QStringList{"The module did not answer after the change: the new name and "
                         "credentials could not be confirmed"});
    holder.close();
    QCOMPARE(kept_by_window(true).current, field("admin", 6) + field("s3cr3t", 6));
}

QTEST_MAIN(tst_usr_admin)
#include "tst_usr_admin.moc"
