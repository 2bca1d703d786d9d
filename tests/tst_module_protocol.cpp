// The module protocol's results as values: the search replies decoded and de-duplicated
// once, and the one rule that decides a login.
#include "usr/module_protocol.h"
#include "usr/usr_frames.h"

#include <QTest>

namespace {

// A 36-byte search reply: IP at 5 in reading order, MAC at 9, name field at 19.
QString search_reply(const char *ip_hex, const char *mac_hex, const QString &name)
{
    return usr::to_hex(QByteArray::fromHex("0102030405") + QByteArray::fromHex(ip_hex) +
                       QByteArray::fromHex(mac_hex) + QByteArray::fromHex("00000000") +
                       usr::text_field(name, usr::name_width) + QByteArray::fromHex("ee"));
}

QStringList listed(const QList<usr::Search_reply> &replies)
{
    QStringList lines;
    for (const usr::Search_reply &r : replies)
        lines << r.address + ' ' + r.mac_hex + ' ' + r.name + ' ' +
                     QString::number(r.interface_index);
    return lines;
}

} // namespace

class TestModuleProtocol : public QObject
{
    Q_OBJECT

private slots:
    void search_replies_decoded_once();
    void search_keeps_the_last_of_each_answer_data();
    void search_keeps_the_last_of_each_answer();
    void login_outcome_data();
    void login_outcome();
};

void TestModuleProtocol::search_replies_decoded_once()
{
    const QString a = search_reply("0a630014", "d8b04c000001", QStringLiteral("Room-1"));
    const QString b = search_reply("0a630015", "d8b04c000002", QStringLiteral("Room-2"));
    const QString renamed = search_reply("0a630014", "d8b04c000001", QStringLiteral("Hall"));
    const QList<QHostAddress> senders = {QHostAddress("10.99.0.20"), QHostAddress("10.99.0.21"),
                                         QHostAddress("::ffff:10.99.0.20"),
                                         QHostAddress("10.99.0.20"), QHostAddress("10.99.0.22")};
    // A, B, A again (from a mapped address), A renamed, and a reply cut short.
    const QList<usr::Search_reply> replies =
        usr::decode_search_replies({a, b, a, renamed, a.left(20)}, senders, {3, 3, 4, 5, 3});
    QCOMPARE(listed(replies),
             (QStringList{"10.99.0.21 d8b04c000002 Room-2 3", "10.99.0.20 d8b04c000001 Room-1 4",
                          "10.99.0.20 d8b04c000001 Hall 5"}));
    QCOMPARE(replies[1].reply_hex, a);
    // Of two answers from one address the last one counts.
    QCOMPARE(usr::reply_from(replies, QStringLiteral("10.99.0.20"))->name, QStringLiteral("Hall"));
    QVERIFY(!usr::reply_from(replies, QStringLiteral("10.99.0.22")));
}

void TestModuleProtocol::search_keeps_the_last_of_each_answer_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("listed");
    QTest::newRow("interleaved A, B, A") << "ABA"
                                         << "BA";
    QTest::newRow("repeated A, A, B") << "AAB"
                                      << "AB";
    QTest::newRow("B, A, B, A") << "BABA"
                                << "BA";
    QTest::newRow("no duplicates") << "AB"
                                   << "AB";
}

void TestModuleProtocol::search_keeps_the_last_of_each_answer()
{
    QFETCH(QString, received);
    QFETCH(QString, listed);
    QStringList replies;
    QList<QHostAddress> senders;
    QList<int> interfaces;
    for (qsizetype i = 0; i < received.size(); ++i) {
        const bool a = received[i] == 'A';
        replies << search_reply(a ? "0a630014" : "0a630015", a ? "d8b04c000001" : "d8b04c000002",
                                received.mid(i, 1));
        senders << QHostAddress(a ? "10.99.0.20" : "10.99.0.21");
        interfaces << int(i); // tells which copy stayed
    }
    QString names;
    for (const usr::Search_reply &reply :
         usr::decode_search_replies(replies, senders, interfaces)) {
        names += reply.name;
        // Each answer kept is the copy received last.
        QCOMPARE(reply.interface_index, int(received.lastIndexOf(reply.name)));
    }
    QCOMPARE(names, listed);
}

void TestModuleProtocol::login_outcome_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("ip");
    QByteArray accepted(usr::login_accepted_size, '\0');
    accepted.replace(usr::login_reply_ip_offset, 4, QByteArray::fromHex("1e00630a"));
    QTest::newRow("accepted") << accepted << int(usr::Login_outcome::Kind::accepted)
                              << "10.99.0.30";
    QTest::newRow("refused") << QByteArray(usr::login_refused_size, 'x')
                             << int(usr::Login_outcome::Kind::refused) << QString();
    QTest::newRow("no reply") << QByteArray() << int(usr::Login_outcome::Kind::no_answer)
                              << QString();
    QTest::newRow("a reply of neither length")
        << QByteArray(36, 'x') << int(usr::Login_outcome::Kind::no_answer) << QString();
}

void TestModuleProtocol::login_outcome()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    QFETCH(QString, ip);
    usr::Search_reply found;
    found.address = QStringLiteral("10.99.0.30");
    found.mac_hex = QStringLiteral("d8b04c000001");
    found.name = QStringLiteral("Desk");
    const usr::Login_outcome outcome = usr::login_outcome(found, "admin", "pw", reply);
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.module.address, found.address);
    QCOMPARE(outcome.module.MAC_hex, found.mac_hex);
    QCOMPARE(outcome.module.static_IP, ip);
    // The accepted reply's mode byte is 0x00: static.
    if (outcome.kind == usr::Login_outcome::Kind::accepted)
        QCOMPARE(outcome.module.ip_allocation, usr::Ip_allocation::static_ip);
}

QTEST_GUILESS_MAIN(TestModuleProtocol)
#include "tst_module_protocol.moc"
