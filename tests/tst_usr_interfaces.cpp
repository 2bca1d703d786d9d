// Choice of the interfaces a search goes out of, and of the one a module's later frames use.

#include "usr/usr_interfaces.h"

#include <QTest>

using usr::Interface_info;

namespace {

Interface_info interface(int index, QStringList addresses, bool loopback = false, bool up = true,
                         bool broadcast = true)
{
    Interface_info info;
    info.index = index;
    info.up = up;
    info.broadcast = broadcast && !loopback;
    info.loopback = loopback;
    for (const QString &address : addresses)
        info.ipv4 << QHostAddress(address);
    return info;
}

// A PC with loopback, wired and wireless LANs, a VPN tunnel and an unplugged adapter.
const QList<Interface_info> pc = {
    interface(1, {"127.0.0.1"}, true),           interface(2, {"192.168.1.10"}),
    interface(3, {"10.0.0.5", "10.0.1.5"}),      interface(4, {"172.16.0.2"}, false, true, false),
    interface(5, {"192.168.7.1"}, false, false), interface(6, {}),
};

} // namespace

class tst_usr_interfaces : public QObject
{
    Q_OBJECT

private slots:
    void search_goes_out_of_every_broadcast_lan();
    void search_by_the_system_flags_data();
    void search_by_the_system_flags();
    void reply_interface_data();
    void reply_interface();
};

void tst_usr_interfaces::search_goes_out_of_every_broadcast_lan()
{
    // Not loopback, the point-to-point tunnel, the adapter that is down, nor one without IPv4.
    QCOMPARE(usr::search_interfaces(pc), (QList<int>{2, 3}));
    QCOMPARE(usr::search_interfaces({pc[0], pc[3]}), QList<int>{});
}

void tst_usr_interfaces::search_by_the_system_flags_data()
{
    using Flags = QNetworkInterface::InterfaceFlags;
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("searched");

    const Flags lan = QNetworkInterface::IsUp | QNetworkInterface::IsRunning |
                      QNetworkInterface::CanBroadcast | QNetworkInterface::CanMulticast;
    QTest::newRow("LAN up and running") << lan << "192.168.1.10" << true;
    // Some drivers flag their loopback broadcast-capable; a search there only reaches the PC.
    QTest::newRow("loopback flagged broadcast-capable")
        << (lan | QNetworkInterface::IsLoopBack) << "127.0.0.1" << false;
    // Configured, but no carrier (cable out, Wi-Fi not associated).
    QTest::newRow("up, not running")
        << (lan & ~Flags(QNetworkInterface::IsRunning)) << "192.168.1.10" << false;
    QTest::newRow("running, not up")
        << (lan & ~Flags(QNetworkInterface::IsUp)) << "192.168.1.10" << false;
    QTest::newRow("point-to-point")
        << Flags(QNetworkInterface::IsUp | QNetworkInterface::IsRunning |
                 QNetworkInterface::IsPointToPoint)
        << "10.8.0.2" << false;
}

void tst_usr_interfaces::search_by_the_system_flags()
{
    QFETCH(QNetworkInterface::InterfaceFlags, flags);
    QFETCH(QString, address);
    QFETCH(bool, searched);
    const Interface_info info = usr::interface_info(4, flags, {QHostAddress(address)});
    QCOMPARE(usr::search_interfaces({info}), searched ? QList<int>{4} : QList<int>{});
}

void tst_usr_interfaces::reply_interface_data()
{
    QTest::addColumn<int>("arrival");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("expected");

    QTest::newRow("arrived on a LAN") << 3 << "10.0.1.5" << 3;
    QTest::newRow("arrival counts over the destination") << 2 << "10.0.0.5" << 2;
    QTest::newRow("broadcast reply on a LAN") << 3 << "255.255.255.255" << 3;
    QTest::newRow("looped back: owner of the destination") << 1 << "10.0.1.5" << 3;
    QTest::newRow("arrival unknown: owner of the destination") << 0 << "192.168.1.10" << 2;
    QTest::newRow("arrival interface gone") << 9 << "192.168.1.10" << 2;
    QTest::newRow("looped back broadcast: routing decides") << 1 << "255.255.255.255" << 0;
    QTest::newRow("loopback destination: routing decides") << 1 << "127.0.0.1" << 0;
}

void tst_usr_interfaces::reply_interface()
{
    QFETCH(int, arrival);
    QFETCH(QString, destination);
    QFETCH(int, expected);
    QCOMPARE(usr::reply_interface(pc, arrival, QHostAddress(destination)), expected);
}

QTEST_APPLESS_MAIN(tst_usr_interfaces)
#include "tst_usr_interfaces.moc"
