// What lets one process serve thousands of devices: single-shot timers on one queue (fired in
// order, never early, safe against what their calls do) and UDP sockets shared by peers
// (each datagram to its sender's receiver; more peers than sockets once the open-file limit
// leaves no room), over real sockets on the namespace's loopback.
#include "link/queued_timer.h"
#include "link/shared_udp.h"

#include <QElapsedTimer>
#include <QMap>
#include <QNetworkDatagram>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <sys/resource.h>
#include <vector>

class TestFleetIo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void timers_fire_in_order_and_never_early();
    void timers_survive_what_their_calls_do();
    void timer_restarted_at_once_waits_for_the_next_round();
    void datagrams_reach_their_sender_s_receiver();
    void peers_share_sockets_when_no_file_is_left();
};

void TestFleetIo::initTestCase()
{
    // Loopback only, and only where scripts/ns-run made a namespace of its own.
    if (qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1"))
        QFAIL("not inside scripts/ns-run: refusing to send datagrams");
    use_timer_queue(true); // as a command-line run has them
}

void TestFleetIo::timers_fire_in_order_and_never_early()
{
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<int, qint64>> fired; // wanted ms, at ms
    const int wanted[] = {120, 30, 30, 0, 75};
    std::vector<std::unique_ptr<Queued_timer>> timers;
    for (const int ms : wanted) {
        timers.push_back(std::make_unique<Queued_timer>(
            [&fired, &clock, ms] { fired.emplace_back(ms, clock.elapsed()); }));
        timers.back()->start(ms);
    }
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), std::size(wanted), 2000);
    const std::vector<int> order{0, 30, 30, 75, 120};
    for (std::size_t i = 0; i < fired.size(); ++i) {
        QCOMPARE(fired[i].first, order[i]);
        QVERIFY2(fired[i].second >= fired[i].first, qPrintable(QString::number(fired[i].second)));
    }
    for (const auto &timer : timers)
        QVERIFY(!timer->active());
}

void TestFleetIo::timers_survive_what_their_calls_do()
{
    // Three due together: the first stops the second and destroys the third.
    std::vector<int> ran;
    auto second = std::make_unique<Queued_timer>([&] { ran.push_back(2); });
    auto third = std::make_unique<Queued_timer>([&] { ran.push_back(3); });
    Queued_timer first([&] {
        ran.push_back(1);
        second->stop();
        third.reset();
    });
    first.start(20);
    second->start(20);
    third->start(20);
    // One started again before it fires runs once, at its new time.
    QElapsedTimer clock;
    clock.start();
    qint64 moved_at = -1;
    Queued_timer moved([&] { moved_at = clock.elapsed(); });
    moved.start(10);
    moved.start(60);
    QTest::qWait(150);
    QCOMPARE(ran, std::vector<int>{1});
    QVERIFY(!second->active());
    QVERIFY2(moved_at >= 60, qPrintable(QString::number(moved_at)));
}

void TestFleetIo::timer_restarted_at_once_waits_for_the_next_round()
{
    // A call that starts its own timer with 0 ms must not keep the round going for ever.
    int rounds = 0;
    std::unique_ptr<Queued_timer> again;
    again = std::make_unique<Queued_timer>([&] {
        if (++rounds < 5)
            again->start(0);
    });
    again->start(0);
    bool loop_ran = false;
    QTimer::singleShot(0, [&] { loop_ran = true; });
    QTRY_COMPARE_WITH_TIMEOUT(rounds, 5, 2000);
    QVERIFY(loop_ran);
}

void TestFleetIo::datagrams_reach_their_sender_s_receiver()
{
    Shared_udp shared(2);
    QMap<QString, QByteArrayList> got;
    const QStringList peers{"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    std::vector<int> places;
    for (const QString &peer : peers) {
        places.push_back(shared.attach(QHostAddress(peer), [&got, peer](const QNetworkDatagram &d) {
            got[peer] << d.data();
        }));
        QVERIFY(places.back() >= 0);
    }
    // Two peers a socket: a second one for the third.
    QCOMPARE(shared.socket_count(), 2);
    QVERIFY(shared.attach(QHostAddress(QStringLiteral("::1")), {}) < 0);
    QVERIFY(shared.attach(QHostAddress(peers[0]), {}) != places[0]); // attached already there

    // Each peer sends from its own address to the socket it was given, and one that nobody
    // attached sends too.
    std::vector<std::unique_ptr<QUdpSocket>> senders;
    for (const QString &from : peers + QStringList{"127.0.0.9"}) {
        senders.push_back(std::make_unique<QUdpSocket>());
        QVERIFY(senders.back()->bind(QHostAddress(from), 0));
    }
    for (std::size_t i = 0; i < senders.size(); ++i) {
        const int place = places[std::min<std::size_t>(i, 2)];
        senders[i]->writeDatagram(QByteArray("from ") + QByteArray::number(int(i)),
                                  QHostAddress::LocalHost, shared.socket(place)->localPort());
    }
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 2000);
    QTest::qWait(100);
    QCOMPARE(got[peers[0]], QByteArrayList{"from 0"});
    QCOMPARE(got[peers[1]], QByteArrayList{"from 1"});
    QCOMPARE(got[peers[2]], QByteArrayList{"from 2"});

    // Detached, a peer's datagrams go nowhere.
    shared.detach(places[1], QHostAddress(peers[1]));
    senders[1]->writeDatagram("later", QHostAddress::LocalHost,
                              shared.socket(places[1])->localPort());
    QTest::qWait(200);
    QCOMPARE(got[peers[1]], QByteArrayList{"from 1"});
}

void TestFleetIo::peers_share_sockets_when_no_file_is_left()
{
    // A limit that leaves no spare files: the peers share the one socket there is, and none
    // is refused for it.
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &before) == 0);
    Shared_udp shared(1);
    QVERIFY(shared.attach(QHostAddress(QStringLiteral("127.0.0.2")), {}) >= 0);
    rlimit tight = before;
    tight.rlim_cur = rlim_t(before.rlim_cur - spare_file_descriptors() + 8);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &tight) == 0);
    QVERIFY(spare_file_descriptors() <= 8);
    int attached = 0;
    for (int n = 3; n < 203; ++n)
        attached += shared.attach(QHostAddress(QStringLiteral("127.0.0.%1").arg(n)), {}) == 0;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &before) == 0);
    QCOMPARE(attached, 200);
    QCOMPARE(shared.socket_count(), 1);
}

QTEST_GUILESS_MAIN(TestFleetIo)
#include "tst_fleet_io.moc"
