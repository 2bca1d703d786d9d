// The connection wizard end to end inside the test namespace: the method dialog, module
// selection, login and IP settings against two simulated modules; what a run on its own
// comes to, and in the window the network link to the simulated device behind the chosen
// module; second runs that switch the method or are cancelled.
#include "support/clicks.h"
#include "support/device_check.h"
#include "support/wizard_rig.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

// The IP settings dialog enables Apply IP once it has read the module's settings; returns
// that button.
QWidget *wait_for_ip_read(QWidget *dialog)
{
    auto *apply = dialog->findChild<QWidget *>(QStringLiteral("pushButton_Apply_IP"));
    [[maybe_unused]] const bool read = QTest::qWaitFor([&] { return apply->isEnabled(); }, 20000);
    return apply;
}

// The window's connection method dialog (a top-level widget of its own): its radio buttons
// show the method of the open link.
bool method_shown_is_serial()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("Select_connection_method_Dialog"))
            return w->findChild<QRadioButton *>(QStringLiteral("radioButton_RS232"))->isChecked();
    }
    qFatal("no connection method dialog");
    return false;
}

// Admin Settings with the module's name typed in and applied, as a user renames the module.
void rename_module(WizardRig &rig, const QString &name)
{
    rig.driver.then([name](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("lineEdit_Name"))->setText(name);
        ModalDriver::click(w, QStringLiteral("pushButton_Apply"));
    });
    ModalDriver::click(rig.window.get(), QStringLiteral("pushButton_Admin_Settings"));
}

} // namespace

class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void wizard_outcome_data();
    void wizard_outcome();
    void form_work_runs_while_the_method_dialog_waits();
    void network_setup_reaches_the_device_data();
    void network_setup_reaches_the_device();
    void static_ip_change_then_connect_uses_the_new_address();
    void mode_clicked_without_apply_is_not_written_by_admin_settings();
    void mode_switched_by_apply_ip_is_kept_by_admin_settings();
    void first_start_cancelled_leaves_no_method_data();
    void first_start_cancelled_leaves_no_method();
    void second_run_switches_from_network_to_serial();
    void cancelled_second_run_keeps_the_first_link_data();
    void cancelled_second_run_keeps_the_first_link();
};

void TestWizard::wizard_outcome_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<int>("cancel_at");
    QTest::addColumn<int>("result");
    using Result = Wizard_outcome::Result;
    QTest::newRow("serial") << true << int(Step::none) << int(Result::serial);
    QTest::newRow("network") << false << int(Step::none) << int(Result::network);
    QTest::newRow("method dialog closed") << false << int(Step::method) << int(Result::cancelled);
    QTest::newRow("hardware dialog closed")
        << false << int(Step::hardware) << int(Result::cancelled);
    QTest::newRow("login dialog closed") << false << int(Step::login) << int(Result::cancelled);
    QTest::newRow("IP settings dialog closed")
        << false << int(Step::ip_settings) << int(Result::cancelled);
}

void TestWizard::wizard_outcome()
{
    QFETCH(bool, serial);
    QFETCH(int, cancel_at);
    QFETCH(int, result);
    WizardRig rig;
    QVERIFY(rig.reset());
    // Module B (DHCP) after a refused login; closed at the login: the one after it.
    QStringList passwords{QStringLiteral("wrong")};
    if (cancel_at != int(Step::login))
        passwords << password_b;
    if (serial)
        rig.queue_serial();
    else
        rig.queue_network(1, passwords, Step(cancel_at));
    Connection_wizard wizard;
    int asked = 0;
    const Wizard_outcome outcome = rig.run(wizard, [&] { ++asked; });
    QVERIFY(!rig.timed_out);
    QVERIFY(rig.driver.done());
    QCOMPARE(int(outcome.result), result);
    QCOMPARE(asked, 1);

    if (outcome.result == Wizard_outcome::Result::network) {
        // The module as it reported itself, with the credentials it accepted.
        const USR_module_record &module = outcome.module;
        QCOMPARE(module.address, module_b);
        QCOMPARE(module.name, QStringLiteral("Desk-B"));
        QCOMPARE(module.MAC_hex, QStringLiteral("d8b04c000012"));
        QVERIFY(module.interface > 0);
        QCOMPARE(module.username, user);
        QCOMPARE(module.password, password_b);
        QCOMPARE(module.ip_allocation, usr::Ip_allocation::dhcp);
        QCOMPARE(module.static_IP, module_b);
        QCOMPARE(module.subnet_mask, QStringLiteral("255.255.255.0"));
        QCOMPARE(module.gateway, QStringLiteral("10.99.0.1"));
    } else {
        QVERIFY(outcome.module == USR_module_record());
    }
    // The link is the caller's to open: the device heard nothing on either.
    QTest::qWait(200);
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
    QCOMPARE(rig.sim.commands(), QList<QByteArray>());
}

void TestWizard::form_work_runs_while_the_method_dialog_waits()
{
    // Work handed to the wizard runs once while the method dialog is still up, as the window
    // builds its form; a run answered at once has it done before the next dialog.
    WizardRig rig;
    Connection_wizard wizard;
    int asked = 0;
    bool asked_while_shown = false;
    rig.driver.then([&](QWidget *w) {
        asked_while_shown = QTest::qWaitFor([&] { return asked == 1; }, 5000) && w->isVisible();
        w->close();
    });
    QCOMPARE(int(rig.run(wizard, [&] { ++asked; }).result), int(Wizard_outcome::Result::cancelled));
    QVERIFY(asked_while_shown);
    QCOMPARE(asked, 1);

    asked = 0;
    int asked_at_hardware = -1;
    rig.driver.then_choose(QStringLiteral("radioButton_TCP_IP"),
                           QStringLiteral("pushButton_continue"));
    rig.driver.then([&](QWidget *w) {
        asked_at_hardware = asked;
        w->close();
    });
    QCOMPARE(int(rig.run(wizard, [&] { ++asked; }).result), int(Wizard_outcome::Result::cancelled));
    QVERIFY(rig.driver.done());
    QCOMPARE(asked_at_hardware, 1);
    QCOMPARE(asked, 1);
}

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

    const WindowView view = rig.view();
    QVERIFY(!method_shown_is_serial());
    QCOMPARE(view.label("label_current_Ip")->text(), QStringLiteral("  IP: ") + module_b);
    QCOMPARE(view.label("label_name_of_USR")->text(), QStringLiteral("  Name: Desk-B"));
    QCOMPARE(look(view), QStringLiteral("network"));

    // The three queries went out as three datagrams, and nothing else.
    QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
    QVERIFY(rig.wait_live());
    QCOMPARE(device_mismatch(view, rig.sim), QString());
    QVERIFY(both_groups_enabled(view));
    QCOMPARE(rig.sim.datagrams(), query_datagrams);
    QCOMPARE(rig.driver.messages().size(), 2);

    // A configuration change is one datagram.
    QVERIFY(rig.sim.clear());
    QComboBox *usb = view.combo("comboBox_USB_Control");
    const int next = (usb->currentIndex() + 1) % 4;
    usb->setCurrentIndex(next);
    const QByteArray command = "//u" + QByteArray::number(next + 1) + '\r';
    QTRY_COMPARE(rig.sim.datagrams(), QList<QByteArray>{command});
    QTRY_COMPARE(rig.sim.get("usb"), QByteArray::number(next + 1));
    QVERIFY(rig.sim.ok("fault off"));
}

void TestWizard::static_ip_change_then_connect_uses_the_new_address()
{
    // Module A (static) moves to a new address with Apply IP, then Connect.
    const QString moved = QStringLiteral("10.99.0.45");
    WizardRig rig;
    QVERIFY(rig.reset());
    rig.queue_network(0, {password_a});
    rig.before_connect = [&](QWidget *w) {
        QWidget *apply = wait_for_ip_read(w);
        w->findChild<QRadioButton *>(QStringLiteral("radioButton_Static"))->setChecked(true);
        w->findChild<QLineEdit *>(QStringLiteral("lineEdit_IPv4_Address"))->setText(moved);
        ModalDriver::click(w, QStringLiteral("pushButton_Apply_IP"));
        [[maybe_unused]] const bool applied = QTest::qWaitFor(
            [&] { return !rig.driver.messages().isEmpty() && apply->isEnabled(); }, 20000);
    };
    rig.construct();
    QVERIFY(!rig.timed_out);
    QCOMPARE(rig.driver.messages(), QStringList{"The IP was applied successfully"});

    const WindowView view = rig.view();
    QCOMPARE(view.label("label_current_Ip")->text(), QStringLiteral("  IP: ") + moved);
    // The device answers through the module at its new address only.
    QVERIFY(rig.wait_live());

    // A later Admin Settings apply carries the new address as the module's own.
    QVERIFY(rig.sim.ok("usr clear"));
    rig.driver.clear_messages();
    rename_module(rig, QStringLiteral("Desk-A"));
    QCOMPARE(rig.driver.messages(), QStringList{"Settings were applied successfully"});
    const auto sent = rig.sim.usr_frames();
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent[1].first.left(6), QByteArray("ff5605"));
    QCOMPARE(QByteArray::fromHex(sent[1].first).mid(30, 4).toHex(), QByteArray("2d00630a"));
}

void TestWizard::mode_clicked_without_apply_is_not_written_by_admin_settings()
{
    // DHCP clicked on static module A, then Connect without Apply IP: the module still holds
    // its static settings, and a later name change must send them back unchanged.
    WizardRig rig;
    QVERIFY(rig.reset());
    rig.queue_network(0, {password_a});
    rig.before_connect = [&](QWidget *w) {
        wait_for_ip_read(w);
        auto *dhcp = w->findChild<QRadioButton *>(QStringLiteral("radioButton_DHCP"));
        [[maybe_unused]] const bool clicked = click_button(dhcp) && dhcp->isChecked();
    };
    rig.construct();
    QVERIFY(!rig.timed_out);
    QVERIFY(rig.wait_live());
    const WindowView view = rig.view();

    QVERIFY(rig.sim.ok("usr clear"));
    rig.driver.clear_messages();
    rename_module(rig, QStringLiteral("Desk-A2"));
    QCOMPARE(rig.driver.messages(), QStringList{"Settings were applied successfully"});

    const auto sent = rig.sim.usr_frames();
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent[1].first.left(6), QByteArray("ff5605"));
    QCOMPARE(sent[1].second, QByteArray("ok"));
    const QByteArray frame = QByteArray::fromHex(sent[1].first);
    QCOMPARE(frame.mid(24, 1).toHex(), QByteArray("80")); // static
    // Address, gateway and mask as the module holds them, lowest byte first.
    QCOMPARE(frame.mid(30, 12).toHex(), QByteArray("1f00630a0100630a00ffffff"));
    QByteArray modules;
    QVERIFY(rig.sim.ok("usr list", &modules));
    QVERIFY2(modules.contains("ip=10.99.0.31,") && modules.contains("name=Desk-A2,") &&
                 modules.contains("mode=static"),
             modules.constData());
    QCOMPARE(view.label("label_name_of_USR")->text(), QStringLiteral("  Name: Desk-A2"));
    QCOMPARE(view.label("label_current_Ip")->text(), QStringLiteral("  IP: ") + module_a);
}

void TestWizard::mode_switched_by_apply_ip_is_kept_by_admin_settings()
{
    // Module B (DHCP) is switched to static at its own address with Apply IP, then Connect:
    // the store holds the new mode, and a later name change writes it again.
    WizardRig rig;
    QVERIFY(rig.reset());
    rig.queue_network(1, {password_b});
    rig.before_connect = [&](QWidget *w) {
        QWidget *apply = wait_for_ip_read(w);
        auto *fixed = w->findChild<QRadioButton *>(QStringLiteral("radioButton_Static"));
        [[maybe_unused]] const bool clicked = click_button(fixed) && fixed->isChecked();
        ModalDriver::click(w, QStringLiteral("pushButton_Apply_IP"));
        [[maybe_unused]] const bool applied = QTest::qWaitFor(
            [&] { return !rig.driver.messages().isEmpty() && apply->isEnabled(); }, 20000);
    };
    rig.construct();
    QVERIFY(!rig.timed_out);
    QCOMPARE(rig.driver.messages(), QStringList{"The IP was applied successfully"});
    QVERIFY(rig.wait_live());
    QCOMPARE(rig.view().label("label_current_Ip")->text(), QStringLiteral("  IP: ") + module_b);

    QVERIFY(rig.sim.ok("usr clear"));
    rig.driver.clear_messages();
    rename_module(rig, QStringLiteral("Desk-B2"));
    QCOMPARE(rig.driver.messages(), QStringList{"Settings were applied successfully"});
    const auto sent = rig.sim.usr_frames();
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent[1].first.left(6), QByteArray("ff5605"));
    QCOMPARE(QByteArray::fromHex(sent[1].first).mid(24, 1).toHex(), QByteArray("80"));
    QByteArray modules;
    QVERIFY(rig.sim.ok("usr list", &modules));
    const QByteArray b = modules.split(';').value(1);
    QVERIFY2(b.contains("name=Desk-B2,") && b.contains("mode=static"), b.constData());
}

void TestWizard::first_start_cancelled_leaves_no_method_data()
{
    QTest::addColumn<int>("cancel_at");
    QTest::newRow("hardware dialog closed") << int(Step::hardware);
    QTest::newRow("login dialog closed") << int(Step::login);
    QTest::newRow("IP settings dialog closed") << int(Step::ip_settings);
}

void TestWizard::first_start_cancelled_leaves_no_method()
{
    QFETCH(int, cancel_at);
    // The window as after Escape at the first dialog, for comparison.
    QList<int> page_button_heights;
    {
        WizardRig reference;
        reference.driver.then_close();
        reference.construct();
        const WindowView r = reference.view();
        QCOMPARE(look(r), QStringLiteral("none"));
        for (const char *b :
             {"ConfigurationBtn", "pushButton_Mouse_Speed_Settings", "TopologyAndDisplayBtn"})
            page_button_heights << r.button(b)->height();
    }

    WizardRig rig;
    QVERIFY(rig.reset());
    rig.queue_network(0, {}, Step(cancel_at));
    rig.construct();
    QVERIFY(!rig.timed_out);
    QVERIFY(rig.driver.done());
    const WindowView view = rig.view();
    QCOMPARE(look(view), QStringLiteral("none"));
    QList<int> heights;
    for (const char *b :
         {"ConfigurationBtn", "pushButton_Mouse_Speed_Settings", "TopologyAndDisplayBtn"})
        heights << view.button(b)->height();
    QCOMPARE(heights, page_button_heights);
    QVERIFY(view.button("pushButton_Connection_Indicator")->styleSheet().contains("red"));
    // No link was opened: the device heard nothing on either, and On asks for a method.
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
    QCOMPARE(rig.sim.commands(), QList<QByteArray>());
    QString asked;
    rig.driver.then([&](QWidget *w) {
        asked = QString::fromLatin1(w->metaObject()->className());
        w->close();
    });
    QVERIFY(view.button("pushButton_ON_Connection")->isEnabled());
    ModalDriver::click(rig.window.get(), QStringLiteral("pushButton_ON_Connection"));
    QVERIFY(rig.driver.wait_done());
    QCOMPARE(asked, method_dialog_class);
    QCOMPARE(look(view), QStringLiteral("none"));
}

void TestWizard::second_run_switches_from_network_to_serial()
{
    WizardRig rig;
    QVERIFY(rig.reset());
    rig.queue_network(0, {password_a});
    rig.construct();
    QVERIFY(rig.wait_live());
    const WindowView view = rig.view();

    QVERIFY(rig.sim.clear());
    rig.queue_serial();
    rig.rerun();
    QVERIFY(!rig.timed_out);
    QVERIFY(method_shown_is_serial());
    QCOMPARE(look(view), QStringLiteral("serial"));
    QVERIFY(rig.wait_live());
    QVERIFY(rig.sim.commands().mid(0, 3) == query_commands);
    QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
    QCOMPARE(device_mismatch(view, rig.sim), QString());
}

void TestWizard::cancelled_second_run_keeps_the_first_link_data()
{
    QTest::addColumn<bool>("first_serial");
    QTest::addColumn<int>("cancel_at");
    QTest::addColumn<bool>("no_module"); // no module answers the second run's search
    QTest::newRow("network, then cancelled at the hardware")
        << false << int(Step::hardware) << false;
    QTest::newRow("network, then cancelled at the login") << false << int(Step::login) << false;
    QTest::newRow("network, then cancelled at the IP settings")
        << false << int(Step::ip_settings) << false;
    QTest::newRow("serial, then closed at the method dialog") << true << int(Step::method) << false;
    QTest::newRow("serial, then cancelled at the hardware") << true << int(Step::hardware) << false;
    QTest::newRow("serial, then cancelled at the IP settings")
        << true << int(Step::ip_settings) << false;
    // "No hardware online" on a later run is a warning: the run ends as cancelled.
    QTest::newRow("serial, then no module answers") << true << int(Step::none) << true;
    QTest::newRow("network, then no module answers") << false << int(Step::none) << true;
}

void TestWizard::cancelled_second_run_keeps_the_first_link()
{
    QFETCH(bool, first_serial);
    QFETCH(int, cancel_at);
    QFETCH(bool, no_module);
    WizardRig rig;
    QVERIFY(rig.reset());
    if (first_serial)
        rig.queue_serial();
    else
        rig.queue_network(1, {password_b});
    rig.construct();
    QVERIFY(rig.wait_live());
    const WindowView view = rig.view();
    const auto labels = [&view] {
        return view.label("label_current_Ip")->text() + view.label("label_name_of_USR")->text();
    };
    const QString first_labels = labels();
    const QString first_look = look(view);

    // The second run goes to the other module and ends at the given step (at the login:
    // after a refused one, in the login dialog that follows).
    rig.queue_network(0, {cancel_at == int(Step::login) ? QStringLiteral("wrong") : password_a},
                      Step(cancel_at));
    if (no_module) {
        QVERIFY(rig.sim.ok("usr fault 0 silent"));
        QVERIFY(rig.sim.ok("usr fault 1 silent"));
    }
    rig.driver.clear_messages();
    rig.rerun();
    QVERIFY(!rig.timed_out);
    if (no_module) {
        QCOMPARE(rig.driver.messages(), QStringList{"No hardware online"});
        QVERIFY(rig.sim.ok("usr fault 0 none"));
        QVERIFY(rig.sim.ok("usr fault 1 none"));
        // The queued login and IP settings steps were never reached.
        rig.driver.clear_actions();
    }
    const QString last_dialog = no_module || cancel_at == int(Step::hardware) ? hardware_class
                                : cancel_at == int(Step::method)              ? method_dialog_class
                                : cancel_at == int(Step::login)               ? login_class
                                                                              : ip_settings_class;
    QCOMPARE(rig.dialogs.last(), last_dialog);

    // Everything as before the run.
    QCOMPARE(method_shown_is_serial(), first_serial);
    QCOMPARE(labels(), first_labels);
    QCOMPARE(look(view), first_look);
    QVERIFY(indicator_green(view));
    if (!first_serial)
        QCOMPARE(view.label("label_current_Ip")->text(), QStringLiteral("  IP: ") + module_b);

    // The first link still works: a refresh reaches the device on it, and OFF closes it.
    const auto queries_on_the_first_link = [&] {
        if (first_serial) {
            QVERIFY(rig.sim.wait_for_commands(3));
            QCOMPARE(rig.sim.commands(), query_commands);
            QCOMPARE(rig.sim.datagrams(), QList<QByteArray>());
        } else {
            QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
        }
    };
    QVERIFY(rig.sim.clear());
    ModalDriver::click(rig.window.get(), QStringLiteral("pushButton_Refresh"));
    queries_on_the_first_link();
    QVERIFY(rig.wait_live());
    QCOMPARE(device_mismatch(view, rig.sim), QString());
    ModalDriver::click(rig.window.get(), QStringLiteral("pushButton_OFF_Connection"));
    QVERIFY(view.button("pushButton_Connection_Indicator")->styleSheet().contains("red"));
    // The method is still the first link's: ON opens that link again.
    QTest::qWait(200);
    QVERIFY(rig.sim.clear());
    ModalDriver::click(rig.window.get(), QStringLiteral("pushButton_ON_Connection"));
    queries_on_the_first_link();
    QVERIFY(rig.wait_live());
}

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
