// km-sim's modules with a device each (--device-per-module): port 23 of every module reaches
// its own device, with its own state, records and faults, read through "device <n>". Runs
// inside the runner's namespace with modules 0, 1 and 2 at 10.99.0.20 to .22 and two bulk
// modules, 3 and 4, at 10.99.16.1 and .2; see tests/CMakeLists.txt.
#include "support/sim_client.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

const QHostAddress module_address[] = {QHostAddress("10.99.0.20"), QHostAddress("10.99.0.21"),
                                       QHostAddress("10.99.0.22"), QHostAddress("10.99.16.1"),
                                       QHostAddress("10.99.16.2")};
constexpr int module_count = 5;

// Everything a link receives within ms, datagrams joined.
QByteArray receive_for(QUdpSocket &socket, int ms)
{
    QByteArray got;
    const QDeadlineTimer deadline(ms);
    for (;;) {
        while (socket.hasPendingDatagrams())
            got += socket.receiveDatagram().data();
        if (deadline.hasExpired())
            return got;
        socket.waitForReadyRead(int(deadline.remainingTime()));
    }
}

std::unique_ptr<QUdpSocket> link_to(int module)
{
    auto link = std::make_unique<QUdpSocket>();
    link->connectToHost(module_address[module], 23);
    return link->waitForConnected(1000) ? std::move(link) : nullptr;
}

} // namespace

class tst_sim_usr_devices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void each_module_reaches_its_own_device();
    void bulk_modules_reach_their_own_devices();
    void state_and_faults_are_per_device();
    void reset_reaches_every_device();
    void requests_name_an_existing_device_data();
    void requests_name_an_existing_device();

private:
    SimClient shared;
    SimClient device[module_count];
};

void tst_sim_usr_devices::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("KM_ISOLATED"), "runs only inside scripts/ns-run");
    QVERIFY2(shared.ok("ping"), qPrintable(shared.error()));
    for (int n = 0; n < module_count; ++n) {
        device[n].address_module_device(n);
        QVERIFY2(device[n].ok("ping"), qPrintable(device[n].error()));
    }
}

void tst_sim_usr_devices::init()
{
    QVERIFY(shared.reset());
}

void tst_sim_usr_devices::each_module_reaches_its_own_device()
{
    // Two links at once: each query reaches its module's device, each reply its own link.
    const auto first = link_to(0);
    const auto third = link_to(2);
    QVERIFY(first && third);
    QCOMPARE(first->write("//rl\r"), 5);
    QCOMPARE(third->write("//??\r"), 5);
    const QByteArray to_first = receive_for(*first, 800);
    const QByteArray to_third = receive_for(*third, 200);
    QVERIFY2(to_first.contains("//RL") && !to_first.contains("Current Hotkey Trigger"),
             to_first.constData());
    QVERIFY2(to_third.contains("Current Hotkey Trigger") && !to_third.contains("//RL"),
             to_third.constData());
    QCOMPARE(to_first, device[0].sent());
    QCOMPARE(to_third, device[2].sent());

    QCOMPARE(device[0].commands(), QList<QByteArray>{"//rl"});
    QCOMPARE(device[0].datagrams(), QList<QByteArray>{"//rl\r"});
    QCOMPARE(device[2].commands(), QList<QByteArray>{"//??"});
    QVERIFY(device[1].commands().isEmpty());
    QVERIFY(shared.raw().isEmpty()); // the serial device heard nothing
}

// Bulk modules share one socket on port 23: each datagram reaches the device of the address it
// was sent to, and the reply leaves from that address (a connected link takes no other).
void tst_sim_usr_devices::bulk_modules_reach_their_own_devices()
{
    const auto fourth = link_to(3);
    const auto fifth = link_to(4);
    QVERIFY(fourth && fifth);
    QCOMPARE(fifth->write("//??\r"), 5);
    QCOMPARE(fourth->write("//rl\r"), 5);
    const QByteArray to_fourth = receive_for(*fourth, 800);
    const QByteArray to_fifth = receive_for(*fifth, 200);
    QVERIFY2(to_fourth.contains("//RL"), to_fourth.constData());
    QCOMPARE(to_fourth, device[3].sent());
    QVERIFY2(to_fifth.contains("Current Hotkey Trigger"), to_fifth.constData());
    QCOMPARE(to_fifth, device[4].sent());
    QCOMPARE(device[3].commands(), QList<QByteArray>{"//rl"});
    QCOMPARE(device[4].commands(), QList<QByteArray>{"//??"});
    for (int n = 0; n < 3; ++n)
        QVERIFY(device[n].raw().isEmpty());
}

void tst_sim_usr_devices::state_and_faults_are_per_device()
{
    QVERIFY(device[1].set("buzzer", "off"));
    QVERIFY(device[1].set("port_limit", "2"));
    const auto second = link_to(1);
    QVERIFY(second);
    QCOMPARE(second->write("//B1\r"), 5);
    QVERIFY(device[1].wait_for_commands(1));
    QCOMPARE(device[1].get("buzzer"), QByteArray("on"));
    QCOMPARE(device[1].get("port_limit"), QByteArray("2"));
    QCOMPARE(device[0].get("port_limit"), QByteArray("4"));
    QCOMPARE(shared.get("port_limit"), QByteArray("4"));

    // A silent device leaves the others answering.
    QVERIFY(device[1].fault("silent"));
    const auto first = link_to(0);
    QVERIFY(first);
    QCOMPARE(second->write("//rl\r"), 5);
    QCOMPARE(first->write("//rl\r"), 5);
    QVERIFY(receive_for(*first, 800).contains("//RL"));
    QVERIFY(receive_for(*second, 200).isEmpty());
    QCOMPARE(device[1].commands().size(), 2); // received, not answered
    QCOMPARE(device[0].request("faults"), QByteArray("ok none"));
}

void tst_sim_usr_devices::reset_reaches_every_device()
{
    for (SimClient &each : device) {
        QVERIFY(each.set("km", "3"));
        QVERIFY(each.fault("silent"));
    }
    const auto first = link_to(0);
    QVERIFY(first);
    QCOMPARE(first->write("//rl\r"), 5);
    QVERIFY(device[0].wait_for_commands(1));
    QVERIFY(shared.clear());
    QVERIFY(device[0].commands().isEmpty());
    QCOMPARE(device[0].get("km"), QByteArray("3")); // clear keeps the state

    QVERIFY(shared.reset());
    for (SimClient &each : device) {
        QCOMPARE(each.get("km"), QByteArray("1"));
        QCOMPARE(each.request("faults"), QByteArray("ok none"));
    }
}

void tst_sim_usr_devices::requests_name_an_existing_device_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("last module") << QByteArray("device 4 get km") << QByteArray("ok 1");
    QTest::newRow("no such module") << QByteArray("device 5 ping") << QByteArray("err no device");
    QTest::newRow("not a number") << QByteArray("device x ping") << QByteArray("err usage");
    QTest::newRow("no request") << QByteArray("device 1") << QByteArray("err usage");
    QTest::newRow("network side") << QByteArray("device 0 usr list") << QByteArray("err");
}

void tst_sim_usr_devices::requests_name_an_existing_device()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    const QByteArray got = shared.request(request);
    QVERIFY2(got.startsWith(reply), got.constData());
}

QTEST_GUILESS_MAIN(tst_sim_usr_devices)
#include "tst_sim_usr_devices.moc"
