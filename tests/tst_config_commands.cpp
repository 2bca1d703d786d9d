// The configuration page on the wire: every control sends exactly its command through the
// serial link to the simulator, and the factory reset sends only after "Confirm" and queries
// the device again later.
#include "support/clicks.h"
#include "support/device_check.h"
#include "support/serial_session.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

class TestConfigCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void combo_sends_its_command_data();
    void combo_sends_its_command();
    void buttons_send_their_command_data();
    void buttons_send_their_command();
    void factory_reset_data();
    void factory_reset();

private:
    // Everything the device received since the last forget and before a marker command that
    // goes out last: once the marker has arrived, so has everything the program sent before it.
    QList<QByteArray> commands_received();
    // Everything the device received since the last forget, after a pause of ms.
    QList<QByteArray> commands_after_pause(int ms);

    std::unique_ptr<SerialSession> session;
};

// Soft Reset's command, which the simulated device ignores, is the marker.
const QByteArray sync_marker = "//R";

void TestConfigCommands::initTestCase()
{
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    QVERIFY(session->wait_for_queries());
    QVERIFY(session->wait_until_live());
    // Then the device stops answering, so that no reply changes the controls while a test
    // runs: the tests set the state they need themselves.
    QVERIFY(session->sim.fault("silent"));
}

void TestConfigCommands::cleanupTestCase()
{
    session.reset();
}

void TestConfigCommands::init()
{
    QVERIFY(both_groups_enabled(session->view()));
    session->driver.clear_messages();
    session->forget_commands();
}

QList<QByteArray> TestConfigCommands::commands_received()
{
    const qsizetype earlier = session->sim.commands().count(sync_marker);
    if (!click_button(session->view().button("pushButton_Soft_Reset")))
        return {"the marker could not be sent"};
    if (!QTest::qWaitFor([&] { return session->sim.commands().count(sync_marker) > earlier; },
                         3000))
        return {"the marker never arrived"};
    const QList<QByteArray> all = session->sim.commands();
    return all.mid(0, all.lastIndexOf(sync_marker));
}

QList<QByteArray> TestConfigCommands::commands_after_pause(int ms)
{
    QTest::qWait(ms);
    return session->sim.commands();
}

void TestConfigCommands::combo_sends_its_command_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("expected");

    const QString km = "comboBox_KM_Control", usb = "comboBox_USB_Control";
    const QString mode = "comboBox_Select_Display_Mode";
    const QString rolling = "comboBox_Enable_or_Disable_Cursor_Roll";
    const QString ports = "comboBox_Select_active_port";
    for (int i = 0; i < 4; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        QTest::addRow("KM control %d", i + 1) << km << i << "//c" + n;
        QTest::addRow("USB control %d", i + 1) << usb << i << "//u" + n;
    }
    // No item is a channel the page does not offer: nothing to send.
    QTest::newRow("KM control none selected") << km << -1 << QByteArray();
    QTest::newRow("absolute mode") << mode << 0 << QByteArray("//ks");
    QTest::newRow("relative mode") << mode << 1 << QByteArray("//km");
    QTest::newRow("mode none selected") << mode << -1 << QByteArray("//km");
    QTest::newRow("rolling off") << rolling << 0 << QByteArray("//o0");
    QTest::newRow("rolling on") << rolling << 1 << QByteArray("//o1");
    QTest::newRow("rolling none selected") << rolling << -1 << QByteArray("//o1");
    QTest::newRow("two ports") << ports << 0 << QByteArray("//D2");
    QTest::newRow("three ports") << ports << 1 << QByteArray("//D3");
    QTest::newRow("four ports") << ports << 2 << QByteArray("//D4");
}

void TestConfigCommands::combo_sends_its_command()
{
    QFETCH(QString, combo);
    QFETCH(int, index);
    QFETCH(QByteArray, expected);

    const WindowView view = session->view();
    auto *box = view.combo(combo.toLatin1().constData());
    // Move away first, so that choosing the row's item is a change; what that sends is
    // forgotten.
    box->setCurrentIndex(index == 0 ? 1 : 0);
    QVERIFY(!commands_received().contains("the marker never arrived"));
    session->forget_commands();

    box->setCurrentIndex(index);
    QCOMPARE(box->currentIndex(), index);

    const QList<QByteArray> sent =
        expected.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{expected};
    QCOMPARE(commands_received(), sent);
    QCOMPARE(session->sim.raw(), (expected.isEmpty() ? "" : expected + '\r') + sync_marker + '\r');
    if (combo == "comboBox_Select_active_port") {
        // The grid follows: channels beyond the port count are grey and marked.
        const bool three_on = index >= 1, four_on = index >= 2;
        QCOMPARE(view.cell_text(0, 2),
                 three_on ? QStringLiteral("Channel 3") : QStringLiteral("Channel 3\nINACTIVE"));
        QCOMPARE(view.cell_text(0, 3),
                 four_on ? QStringLiteral("Channel 4") : QStringLiteral("Channel 4\nINACTIVE"));
    }
}

void TestConfigCommands::buttons_send_their_command_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("buzzer_after"); // 1 on, 0 off, -1 not touched

    QTest::newRow("soft reset") << "pushButton_Soft_Reset" << QByteArray("//R") << -1;
    QTest::newRow("beep on") << "pushButton_ON_Beep" << QByteArray("//B1") << 1;
    QTest::newRow("beep off") << "pushButton_OFF_Beep" << QByteArray("//B0") << 0;
}

void TestConfigCommands::buttons_send_their_command()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, expected);
    QFETCH(int, buzzer_after);

    const WindowView view = session->view();
    QPushButton *on = view.button("pushButton_ON_Beep");
    QPushButton *off = view.button("pushButton_OFF_Beep");
    // Of the pair only the button that changes the buzzer is enabled: the other one first.
    if (buzzer_after >= 0 && !(buzzer_after == 1 ? on : off)->isEnabled()) {
        QVERIFY(click_button(buzzer_after == 1 ? off : on));
        QVERIFY(!commands_received().contains("the marker never arrived"));
        session->forget_commands();
    }

    auto *target = view.button(button.toLatin1().constData());
    QVERIFY(target->isEnabled());
    QVERIFY(click_button(target));

    QVERIFY(session->sim.wait_for_commands(1));
    QCOMPARE(commands_received(), QList<QByteArray>{expected});
    if (buzzer_after >= 0) {
        QCOMPARE(on->isEnabled(), buzzer_after == 0);
        QCOMPARE(off->isEnabled(), buzzer_after == 1);
    }
}

void TestConfigCommands::factory_reset_data()
{
    QTest::addColumn<QString>("answer"); // button to press, or "close"
    QTest::addColumn<bool>("sent");

    QTest::newRow("confirm") << "pushButton_OK" << true;
    QTest::newRow("cancel") << "pushButton_Cancel" << false;
    QTest::newRow("close button") << "close" << false;
}

void TestConfigCommands::factory_reset()
{
    QFETCH(QString, answer);
    QFETCH(bool, sent);

    QString question, confirm_text, cancel_text;
    session->driver.then([&](QWidget *dialog) {
        question = dialog->findChild<QLabel *>("label_message")->text();
        confirm_text = dialog->findChild<QPushButton *>("pushButton_OK")->text();
        cancel_text = dialog->findChild<QPushButton *>("pushButton_Cancel")->text();
        if (answer == "close")
            dialog->close();
        else
            ModalDriver::click(dialog, answer);
    });
    QVERIFY(click_button(session->view().button("pushButton_Factory_Reset")));
    QVERIFY(session->driver.done());
    QCOMPARE(question, QStringLiteral("Perform factory reset?"));
    QCOMPARE(confirm_text, QStringLiteral("Confirm"));
    QCOMPARE(cancel_text, QStringLiteral("Cancel"));

    // The device is queried again 2500 ms after a confirmed reset over the serial link.
    const QList<QByteArray> before_refresh = commands_after_pause(2000);
    QCOMPARE(before_refresh, sent ? QList<QByteArray>{"//F"} : QList<QByteArray>());
    if (sent) {
        QVERIFY(session->sim.wait_for_commands(4, 2000));
        QCOMPARE(session->sim.commands().mid(0, 4),
                 QList<QByteArray>({"//F", "//rl", "//??", "//BP"}));
    } else {
        QCOMPARE(commands_after_pause(1500), QList<QByteArray>());
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestConfigCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_config_commands.moc"
