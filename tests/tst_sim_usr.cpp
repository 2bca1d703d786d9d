// km-sim's simulated network modules, driven with hand-made frames over real UDP sockets.
// Runs inside the runner's namespace with module 0 (static) at 10.99.0.20 and module 1 (DHCP,
// short restart) at 10.99.0.21; see tests/CMakeLists.txt.
#include "support/sim_client.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

namespace {

const QHostAddress module_a("10.99.0.20");
const QHostAddress module_b("10.99.0.21");
const QByteArray mac_a = QByteArray::fromHex("d8b04c000001");
const QByteArray mac_b = QByteArray::fromHex("d8b04c000002");
constexpr int restart_b_ms = 300;

QByteArray frame(quint8 command, const QByteArray &data)
{
    QByteArray f;
    f.append(char(0xFF)).append(char(data.size() + 1)).append(char(command)).append(data);
    quint8 sum = 0;
    for (int i = 1; i < f.size(); ++i)
        sum += quint8(f[i]);
    return f.append(char(sum));
}

QByteArray field(const QByteArray &text, int width)
{
    return text + QByteArray(width - text.size(), '\0');
}

QByteArray credentials(const QByteArray &mac, const QByteArray &user, const QByteArray &pass)
{
    return mac + field(user, 6) + field(pass, 6);
}

QByteArray reversed_ip(const char *dotted)
{
    const quint32 ip = QHostAddress(dotted).toIPv4Address();
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((ip >> (8 * i)) & 0xFF));
    return b;
}

QByteArray settings_data(const QByteArray &auth, bool dhcp, const char *ip, const char *gw,
                         const char *mask, const QByteArray &name, const QByteArray &user,
                         const QByteArray &pass)
{
    return auth + QByteArray::fromHex("093803") + char(dhcp ? 0x00 : 0x80) +
           QByteArray::fromHex("2019500002") + reversed_ip(ip) + reversed_ip(gw) +
           reversed_ip(mask) + field(name, 16) + field(user, 6) + field(pass, 6) +
           QByteArray::fromHex("02010000") + auth.left(6) + QByteArray::fromHex("100e000001000000");
}

QList<QNetworkDatagram> receive_for(QUdpSocket &socket, int ms)
{
    QList<QNetworkDatagram> got;
    const QDeadlineTimer deadline(ms);
    for (;;) {
        while (socket.hasPendingDatagrams())
            got << socket.receiveDatagram();
        if (deadline.hasExpired())
            return got;
        socket.waitForReadyRead(int(deadline.remainingTime()));
    }
}

QList<QNetworkDatagram> from(const QList<QNetworkDatagram> &all, const QHostAddress &sender)
{
    QList<QNetworkDatagram> some;
    for (const auto &d : all)
        if (d.senderAddress() == sender)
            some << d;
    return some;
}

} // namespace

class tst_sim_usr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void search_is_answered_by_every_module();
    void login_data();
    void login();
    void settings_and_commit_move_the_module();
    void rejected_settings_change_nothing_data();
    void rejected_settings_change_nothing();
    void relay_carries_the_device_line();
    void relay_records_datagrams_and_joins_replies_data();
    void relay_records_datagrams_and_joins_replies();
    void faults_data();
    void faults();
    void slow_login_reply_comes_late();

private:
    // Search from port 4242 as the program does; the replies of the next `ms`.
    QList<QNetworkDatagram> search(int ms = 600);
    QList<QNetworkDatagram> exchange(const QByteArray &datagram, int ms = 500);
    QByteArray frames();

    SimClient sim;
};

void tst_sim_usr::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("KM_ISOLATED"), "runs only inside scripts/ns-run");
    QVERIFY2(sim.ok("ping"), qPrintable(sim.error()));
}

void tst_sim_usr::init()
{
    QByteArray reply = sim.request("usr reset");
    QCOMPARE(reply, QByteArray("ok"));
}

QList<QNetworkDatagram> tst_sim_usr::search(int ms)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 4242, QUdpSocket::ShareAddress)) {
        qWarning("binding 4242: %s", qPrintable(socket.errorString()));
        return {};
    }
    socket.writeDatagram(QByteArray::fromHex("ff010102"), QHostAddress::Broadcast, 1901);
    return receive_for(socket, ms);
}

QList<QNetworkDatagram> tst_sim_usr::exchange(const QByteArray &datagram, int ms)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        return {};
    socket.writeDatagram(datagram, QHostAddress::Broadcast, 1901);
    return receive_for(socket, ms);
}

QByteArray tst_sim_usr::frames()
{
    QByteArray payload;
    if (!sim.ok("usr frames", &payload))
        return "control failed: " + sim.error().toUtf8();
    return payload;
}

void tst_sim_usr::search_is_answered_by_every_module()
{
    const auto replies = search();
    QCOMPARE(replies.size(), 2);
    const auto a = from(replies, module_a);
    const auto b = from(replies, module_b);
    QCOMPARE(a.size(), 1);
    QCOMPARE(b.size(), 1);
    const QByteArray ra = a[0].data(), rb = b[0].data();
    QCOMPARE(ra.size(), 36);
    QCOMPARE(rb.size(), 36);
    QCOMPARE(ra.mid(5, 4).toHex(), QByteArray("0a630014")); // reading order
    QCOMPARE(ra.mid(9, 6), mac_a);
    QCOMPARE(ra.mid(19, 16), field("USR-A", 16));
    QCOMPARE(rb.mid(5, 4).toHex(), QByteArray("0a630015"));
    QCOMPARE(rb.mid(9, 6), mac_b);
    QCOMPARE(rb.mid(19, 16), field("USR-B", 16));
    QCOMPARE(frames(), QByteArray("ff010102:ok"));
}

void tst_sim_usr::login_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QHostAddress>("replier");
    // Byte 3, then IP, gateway and mask (reversed) of a 260-byte reply; or a whole short reply.
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("verdict");

    const QByteArray good_a = frame(0x03, credentials(mac_a, "admin", "admin"));
    QByteArray bad_sum = good_a;
    bad_sum[21] = char(bad_sum[21] + 1);
    QByteArray bad_length = good_a;
    bad_length[1] = 0x12;

    QTest::newRow("static module accepts") << good_a << module_a
                                           << QByteArray::fromHex("80"
                                                                  "1400630a"
                                                                  "0100630a"
                                                                  "00ffffff")
                                           << QByteArray("ok");
    QTest::newRow("dhcp module accepts")
        << frame(0x03, credentials(mac_b, "bob", "secret")) << module_b
        << QByteArray::fromHex("40"
                               "1500630a"
                               "fe00630a"
                               "0000ffff")
        << QByteArray("ok");
    QTest::newRow("wrong password is refused")
        << frame(0x03, credentials(mac_b, "bob", "secreT")) << module_b
        << QByteArray::fromHex("ff010304") << QByteArray("refused");
    QTest::newRow("credentials of the other module are refused")
        << frame(0x03, credentials(mac_a, "bob", "secret")) << module_a
        << QByteArray::fromHex("ff010304") << QByteArray("refused");
    QTest::newRow("unknown mac") << frame(0x03, credentials(QByteArray(6, '\0'), "", ""))
                                 << QHostAddress() << QByteArray() << QByteArray("unknown-mac");
    QTest::newRow("bad checksum") << bad_sum << QHostAddress() << QByteArray()
                                  << QByteArray("bad-checksum");
    QTest::newRow("length byte disagrees")
        << bad_length << QHostAddress() << QByteArray() << QByteArray("bad-length");
    QTest::newRow("no mac bytes") << frame(0x03, field("admin", 6) + field("admin", 6))
                                  << QHostAddress() << QByteArray() << QByteArray("bad-length");
    QTest::newRow("header not ff") << QByteArray(good_a).replace(0, 1, "\xfe") << QHostAddress()
                                   << QByteArray() << QByteArray("bad-header");
}

void tst_sim_usr::login()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QHostAddress, replier);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, verdict);

    const auto replies = exchange(datagram);
    QCOMPARE(frames(), datagram.toHex() + ':' + verdict);
    if (replier.isNull()) {
        QCOMPARE(replies.size(), 0);
        return;
    }
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].senderAddress(), replier);
    const QByteArray reply = replies[0].data();
    if (expected.size() == 4) {
        QCOMPARE(reply, expected);
    } else {
        QCOMPARE(reply.size(), 260);
        QCOMPARE(reply.mid(3, 1) + reply.mid(9, 12), expected);
    }
}

void tst_sim_usr::settings_and_commit_move_the_module()
{
    const QByteArray auth = credentials(mac_b, "bob", "secret");
    const QByteArray settings =
        frame(0x05, settings_data(auth, false, "10.99.0.30", "10.99.0.1", "255.255.255.0", "Room-2",
                                  "carl", "pw2"));
    QCOMPARE(settings.size(), 89);
    const QByteArray commit = frame(0x04, auth);
    QVERIFY(exchange(settings, 100).isEmpty());
    QVERIFY(exchange(commit, 100).isEmpty());
    QCOMPARE(frames(), settings.toHex() + ":ok " + commit.toHex() + ":ok");

    // Restarting: only the other module answers.
    auto replies = search(100);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].senderAddress(), module_a);

    QTest::qWait(restart_b_ms);
    const QHostAddress moved("10.99.0.30");
    replies = from(search(), moved);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].data().mid(5, 4).toHex(), QByteArray("0a63001e"));
    QCOMPARE(replies[0].data().mid(9, 6), mac_b);
    QCOMPARE(replies[0].data().mid(19, 16), field("Room-2", 16));
    QVERIFY(from(search(300), module_b).isEmpty());

    // The new credentials are in force, and the reply reports the new settings.
    replies = exchange(frame(0x03, credentials(mac_b, "carl", "pw2")));
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].senderAddress(), moved);
    QCOMPARE(replies[0].data().size(), 260);
    QCOMPARE(replies[0].data().mid(3, 1) + replies[0].data().mid(9, 12),
             QByteArray::fromHex("80"
                                 "1e00630a"
                                 "0100630a"
                                 "00ffffff"));
    replies = exchange(frame(0x03, auth));
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].data().size(), 4);
}

void tst_sim_usr::rejected_settings_change_nothing_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("verdict");

    const QByteArray auth = credentials(mac_b, "bob", "secret");
    const QByteArray good = settings_data(auth, false, "10.99.0.31", "10.99.0.1", "255.255.255.0",
                                          "Moved", "bob", "secret");
    // Offsets into the data, which starts at byte 3 of the frame.
    QByteArray fixed = good;
    fixed[18] = 0x0a; // 09 38 03 -> 0a 38 03
    QByteArray mode = good;
    mode[21] = 0x01; // neither static nor DHCP
    QByteArray second_mac = good;
    second_mac[73] = char(second_mac[73] ^ 0x10);
    QByteArray sum = frame(0x05, good);
    sum[88] = char(sum[88] - 1);

    QTest::newRow("fixed bytes") << frame(0x05, fixed) << QByteArray("bad-fixed");
    QTest::newRow("mode byte") << frame(0x05, mode) << QByteArray("bad-fixed");
    QTest::newRow("macs differ") << frame(0x05, second_mac) << QByteArray("bad-fixed");
    QTest::newRow("checksum") << sum << QByteArray("bad-checksum");
    QTest::newRow("wrong credentials")
        << frame(0x05, settings_data(credentials(mac_b, "bob", "guess"), false, "10.99.0.31",
                                     "10.99.0.1", "255.255.255.0", "Moved", "bob", "secret"))
        << QByteArray("refused");
    QTest::newRow("address of the other module")
        << frame(0x05, settings_data(auth, false, "10.99.0.20", "10.99.0.1", "255.255.255.0",
                                     "Moved", "bob", "secret"))
        << QByteArray("bad-address");
}

void tst_sim_usr::rejected_settings_change_nothing()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, verdict);

    const QByteArray commit = frame(0x04, credentials(mac_b, "bob", "secret"));
    exchange(settings, 50);
    exchange(commit, 50);
    QCOMPARE(frames(), settings.toHex() + ':' + verdict + ' ' + commit.toHex() + ":ok");

    // The commit restarts the module, which comes back unchanged.
    QTest::qWait(restart_b_ms);
    const auto replies = search();
    QCOMPARE(replies.size(), 2);
    const auto b = from(replies, module_b);
    QCOMPARE(b.size(), 1);
    QCOMPARE(b[0].data().mid(19, 16), field("USR-B", 16));
}

void tst_sim_usr::relay_carries_the_device_line()
{
    QUdpSocket link;
    link.connectToHost(module_a, 23);
    QVERIFY(link.waitForConnected(1000));
    QCOMPARE(link.write("//rl\r"), 5);
    const auto replies = receive_for(link, 1000);
    QVERIFY(!replies.isEmpty());
    QCOMPARE(replies[0].senderAddress(), module_a);
    QCOMPARE(replies[0].senderPort(), 23);
    QVERIFY2(replies[0].data().contains("KM"), replies[0].data().constData());
    QVERIFY(sim.commands().contains("//rl"));
}

void tst_sim_usr::relay_records_datagrams_and_joins_replies_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("reply_datagrams");
    QTest::newRow("one datagram per reply") << QByteArray() << 3;
    QTest::newRow("joined into one") << QByteArray("join 300") << 1;
}

void tst_sim_usr::relay_records_datagrams_and_joins_replies()
{
    QFETCH(QByteArray, fault);
    QFETCH(int, reply_datagrams);
    QVERIFY(sim.reset());
    if (!fault.isEmpty())
        QVERIFY(sim.fault(fault));
    QUdpSocket link;
    link.connectToHost(module_a, 23);
    QVERIFY(link.waitForConnected(1000));
    for (const QByteArray query : {"//rl\r", "//??\r", "//BP\r"})
        QCOMPARE(link.write(query), 5);
    const auto replies = receive_for(link, 800);
    QCOMPARE(sim.datagrams(), QList<QByteArray>({"//rl\r", "//??\r", "//BP\r"}));
    QCOMPARE(replies.size(), reply_datagrams);
    QByteArray all;
    for (const auto &d : replies)
        all += d.data();
    QCOMPARE(all, sim.sent());
    QVERIFY(all.contains("//RL") && all.contains("Current Hotkey Trigger: ") &&
            all.contains("//FF"));
    QVERIFY(sim.ok("fault off"));
}

void tst_sim_usr::faults_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("send_search");
    QTest::addColumn<int>("min_from_a");
    QTest::addColumn<int>("max_from_a");
    QTest::addColumn<int>("size");

    QTest::newRow("silent") << QByteArray("silent") << true << 0 << 0 << 0;
    QTest::newRow("badlen") << QByteArray("badlen") << true << 1 << 1 << 37;
    QTest::newRow("flood-badlen") << QByteArray("flood-badlen") << false << 5 << 12 << 37;
}

void tst_sim_usr::faults()
{
    QFETCH(QByteArray, fault);
    QFETCH(bool, send_search);
    QFETCH(int, min_from_a);
    QFETCH(int, max_from_a);
    QFETCH(int, size);

    QCOMPARE(sim.request("usr fault 0 " + fault), QByteArray("ok"));
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::AnyIPv4, 4242, QUdpSocket::ShareAddress));
    if (send_search)
        socket.writeDatagram(QByteArray::fromHex("ff010102"), QHostAddress::Broadcast, 1901);
    const auto replies = receive_for(socket, 1000);
    const auto a = from(replies, module_a);
    QVERIFY2(a.size() >= min_from_a && a.size() <= max_from_a, QByteArray::number(a.size()));
    for (const auto &d : a)
        QCOMPARE(d.data().size(), size);
    // The other module is unaffected.
    QCOMPARE(from(replies, module_b).size(), send_search ? 1 : 0);
}

void tst_sim_usr::slow_login_reply_comes_late()
{
    QCOMPARE(sim.request("usr fault 0 slowlogin 800"), QByteArray("ok"));
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::AnyIPv4, 0));
    socket.writeDatagram(frame(0x03, credentials(mac_a, "admin", "admin")), QHostAddress::Broadcast,
                         1901);
    QVERIFY(receive_for(socket, 500).isEmpty());
    const auto replies = receive_for(socket, 800);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].data().size(), 260);
}

QTEST_GUILESS_MAIN(tst_sim_usr)
#include "tst_sim_usr.moc"
