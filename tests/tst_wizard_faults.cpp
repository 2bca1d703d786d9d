// Faults of the modules and of the device while the connection wizard sets up the network
// link (inside the test namespace, against the wizard tests' two simulated modules): no
// crash, no hang beyond the protocol's bounded waits, and the program usable afterwards.
#include "support/device_check.h"
#include "support/wizard_rig.h"

#include <QElapsedTimer>
#include <QTest>

class TestWizardFaults : public QObject
{
    Q_OBJECT

private slots:
    void faults_during_set_up_leave_the_program_usable_data();
    void faults_during_set_up_leave_the_program_usable();
};

void TestWizardFaults::faults_during_set_up_leave_the_program_usable_data()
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

void TestWizardFaults::faults_during_set_up_leave_the_program_usable()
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

    const WindowView view = rig.view();
    QVERIFY(rig.sim.ok(fault_line + "none"));
    QCOMPARE(view.label("label_current_Ip")->text(), QStringLiteral("  IP: ") + module_b);
    if (!device_fault.isEmpty()) {
        // Silence is not fatal after the wizard (only ON arms the check): red, waiting.
        QTRY_COMPARE(rig.sim.datagrams(), query_datagrams);
        QTest::qWait(7500);
        QVERIFY(!indicator_green(view));
        QVERIFY(rig.sim.ok("fault off"));
        ModalDriver::click(rig.window.get(), QStringLiteral("pushButton_ON_Connection"));
    }
    QVERIFY(rig.wait_live());
    QCOMPARE(device_mismatch(view, rig.sim), QString());
    QVERIFY(rig.sim.ok("fault off"));
}

QTEST_MAIN(TestWizardFaults)
#include "tst_wizard_faults.moc"
