// A module change on its own, without a window, over real UDP against km-sim's simulated
// modules inside the test network namespace: the write, the wait for the restart by the
// allocation written, finding the module again by its MAC and the confirming login. Module
// 0 is static; module 1 moves to 10.99.0.41 when it is switched to DHCP (see
// tests/CMakeLists.txt).
#include "support/sim_client.h"
#include "usr/module_change.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

const QString module0_ip = QStringLiteral("10.99.0.20");
const QString module1_ip = QStringLiteral("10.99.0.21");
const QByteArray search_frame_hex = "ff010102";

usr::Module_change_request request_for(const QString &address, const QString &password,
                                       const QString &IP, usr::Ip_allocation allocation)
{
    usr::Module_change_request request;
    request.address = address;
    request.username = QStringLiteral("admin");
    request.password = password;
    request.IP = IP;
    request.subnet_mask = QStringLiteral("255.255.255.0");
    request.gateway = QStringLiteral("10.99.0.1");
    request.ip_allocation = allocation;
    return request;
}

} // namespace

Q_DECLARE_METATYPE(usr::Module_change_request)

class TestModuleChange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void change_data();
    void change();

private:
    SimClient sim;
};

void TestModuleChange::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("KM_ISOLATED"), "run through scripts/ns-run");
}

void TestModuleChange::init()
{
    QVERIFY(sim.ok("usr reset"));
}

void TestModuleChange::change_data()
{
    using Result = usr::Module_change_outcome::Result;
    QTest::addColumn<usr::Module_change_request>("request");
    QTest::addColumn<QByteArray>("fault"); // a control line before the change
    QTest::addColumn<Result>("result");
    QTest::addColumn<QString>("found_at");
    QTest::addColumn<int>("restart_ms"); // from the commit to the first search after it

    const auto fixed = usr::Ip_allocation::static_ip;
    const auto dhcp = usr::Ip_allocation::dhcp;
    QTest::newRow("static, to a new address")
        << request_for(module0_ip, "s3cr3t", "10.99.0.40", fixed) << QByteArray()
        << Result::found_again << "10.99.0.40" << 3500;
    QTest::newRow("switched to DHCP")
        << request_for(module1_ip, "toor", module1_ip, dhcp) << QByteArray() << Result::found_again
        << "10.99.0.41" << 6000;
    // A DHCP module restarts as slowly when only its name and credentials change.
    usr::Module_change_request identity = request_for(module1_ip, "toor", module1_ip, dhcp);
    identity.identity = usr::Module_change_request::Identity{"root2", "pw2", "Hall-D2"};
    QTest::newRow("new name and credentials of a DHCP module")
        << identity << QByteArray("usr set 1 mode dhcp") << Result::found_again << "10.99.0.41"
        << 6000;
    QTest::newRow("silent after the commit")
        << request_for(module0_ip, "s3cr3t", "10.99.0.40", fixed)
        << QByteArray("usr set 0 hang 600000") << Result::not_found_again << QString() << 3500;
    QTest::newRow("address that cannot be written")
        << request_for(module0_ip, "s3cr3t", "10.99.0.300", fixed) << QByteArray()
        << Result::not_written << QString() << 0;
}

void TestModuleChange::change()
{
    using Result = usr::Module_change_outcome::Result;
    QFETCH(usr::Module_change_request, request);
    QFETCH(QByteArray, fault);
    QFETCH(Result, result);
    QFETCH(QString, found_at);
    QFETCH(int, restart_ms);
    if (!fault.isEmpty())
        QVERIFY2(sim.ok(fault), qPrintable(sim.error()));

    // When the commit and the first search after it reach the module, watched every 10 ms.
    QElapsedTimer clock;
    clock.start();
    qint64 commit_seen = -1;
    qint64 search_seen = -1;
    int commit_index = -1;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        const auto frames = sim.usr_frames();
        for (int i = 0; i < frames.size() && search_seen < 0; ++i) {
            if (commit_index < 0 && frames[i].first.startsWith("ff1304")) {
                commit_index = i;
                commit_seen = clock.elapsed();
            } else if (commit_index >= 0 && i > commit_index &&
                       frames[i].first == search_frame_hex) {
                search_seen = clock.elapsed();
            }
        }
    });
    watch.start(10);

    usr::Module_change change(request);
    QSignalSpy finished(&change, &usr::Module_change::finished);
    change.start();
    const qint64 longest = usr::Module_change::longest_ms(request.ip_allocation);
    QVERIFY(finished.wait(int(longest) + 5000));
    QVERIFY2(clock.elapsed() <= longest + 1000, "the change ran past its bounds");
    watch.stop();
    const auto outcome = finished.first().first().value<usr::Module_change_outcome>();
    QCOMPARE(outcome.result, result);

    const auto frames = sim.usr_frames();
    if (result == Result::not_written) {
        // The write's search, and nothing else.
        QCOMPARE(outcome.failure, QStringLiteral("Error in the setup of USR"));
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].first, search_frame_hex);
        return;
    }
    QVERIFY(commit_seen >= 0 && search_seen >= 0);
    qInfo("first search %lld ms after the commit", search_seen - commit_seen);
    // Less a polling interval, by which the commit may have been seen late; and well before
    // the other allocation's wait.
    QVERIFY2(search_seen - commit_seen >= restart_ms - 20 &&
                 search_seen - commit_seen < restart_ms + 1500,
             qPrintable(QString::number(search_seen - commit_seen)));

    if (result == Result::not_found_again) {
        // No login to a module that is gone.
        for (const auto &frame : frames)
            QVERIFY(!frame.first.startsWith("ff1303"));
        return;
    }
    // Found by its MAC where it answers now, and logged into with what it should accept.
    QCOMPARE(outcome.found.reported_ip, found_at);
    QCOMPARE(outcome.login.kind, usr::Login_outcome::Kind::accepted);
    QCOMPARE(outcome.login.module.ip_allocation, request.ip_allocation);
    QCOMPARE(outcome.login.module.static_IP, found_at);
    QCOMPARE(frames.last().first.left(6), QByteArray("ff1303"));
    QCOMPARE(frames.last().second, QByteArray("ok"));
    if (request.identity) {
        QCOMPARE(outcome.found.name, request.identity->name);
        QCOMPARE(outcome.login.module.username, request.identity->username);
        QCOMPARE(outcome.login.module.password, request.identity->password);
    }
}

QTEST_GUILESS_MAIN(TestModuleChange)
#include "tst_module_change.moc"
