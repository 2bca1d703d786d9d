// How the replies the session awaits are gathered from the serial line's pieces and the
// network's datagrams, apart from any link: what makes one reply, when it is taken, and what
// a new link drops.
#include "session/reply_gathering.h"
#include "support/sample_replies.h"

#include <QSignalSpy>
#include <QTest>

using Reply = ReplyGathering::Reply;
Q_DECLARE_METATYPE(Reply)

class tst_reply_gathering : public QObject
{
    Q_OBJECT

private slots:
    void serial_cycle_is_the_second_after_its_first_piece();
    void serial_report_empties_the_text_unless_settings_are_awaited();
    void network_reply_is_taken_when_its_lines_are_complete_data();
    void network_reply_is_taken_when_its_lines_are_complete();
    void network_reply_that_never_completes_is_taken_after_a_second();
    void settings_asked_during_a_cycle_join_it();
    void new_link_drops_what_was_awaited();
};

namespace {
std::string gathered_text(const QSignalSpy &spy, int at = 0)
{
    return spy.at(at).at(1).value<std::string>();
}
} // namespace

void tst_reply_gathering::serial_cycle_is_the_second_after_its_first_piece()
{
    ReplyGathering gathering;
    QSignalSpy spy(&gathering, &ReplyGathering::gathered);
    gathering.await_cycle();
    QVERIFY(gathering.pending());
    const QString settings = QString::fromStdString(typical_settings);
    gathering.add_piece(settings.left(20));
    gathering.piece_handled(false);
    QTest::qWait(300);
    gathering.add_piece(settings.mid(20) + QString::fromStdString(typical_status + typical_layout));
    gathering.piece_handled(false);
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 2000);
    QCOMPARE(spy.at(0).at(0).value<Reply>(), Reply::cycle);
    QCOMPARE(gathered_text(spy), typical_settings + typical_status + typical_layout);
    QVERIFY(!gathering.pending());
    QTest::qWait(1200); // the later piece started no second cycle
    QCOMPARE(spy.count(), 1);
}

void tst_reply_gathering::serial_report_empties_the_text_unless_settings_are_awaited()
{
    ReplyGathering gathering;
    gathering.add_piece(QStringLiteral("**C2\n"));
    gathering.piece_handled(true);
    QCOMPARE(gathering.serial_text(), QString());
    gathering.add_piece(QStringLiteral("**C4\n"));
    QCOMPARE(gathering.serial_text(), QStringLiteral("**C4\n"));

    // While a settings reply is awaited, the report stays in the text the reply is cut from.
    gathering.await_cycle();
    gathering.clear();
    gathering.add_piece(QStringLiteral("//RL\n**C3\n"));
    gathering.piece_handled(true);
    QCOMPARE(gathering.serial_text(), QStringLiteral("//RL\n**C3\n"));
}

void tst_reply_gathering::network_reply_is_taken_when_its_lines_are_complete_data()
{
    QTest::addColumn<QStringList>("datagrams");
    const QString all = QString::fromStdString(typical_settings + typical_status + typical_layout);
    QTest::newRow("one datagram") << QStringList{all};
    QTest::newRow("split in a line") << QStringList{all.left(37), all.mid(37)};
    QTest::newRow("three pieces") << QStringList{all.left(11), all.mid(11, 150), all.mid(161)};
}

void tst_reply_gathering::network_reply_is_taken_when_its_lines_are_complete()
{
    QFETCH(QStringList, datagrams);
    ReplyGathering gathering;
    QSignalSpy spy(&gathering, &ReplyGathering::gathered);
    gathering.await_cycle();
    for (const QString &datagram : datagrams) {
        QCOMPARE(spy.count(), 0);
        gathering.add_datagram(datagram.toStdString());
    }
    // At once: the reply's lines are all there.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(gathered_text(spy), datagrams.join(QString()).toStdString());
    QVERIFY(!gathering.pending());
}

void tst_reply_gathering::network_reply_that_never_completes_is_taken_after_a_second()
{
    ReplyGathering gathering;
    QSignalSpy spy(&gathering, &ReplyGathering::gathered);
    gathering.await_cycle();
    gathering.add_datagram("//RL\nKM Port Limit: 3\n");
    QVERIFY(gathering.pending());
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 2000);
    QCOMPARE(gathered_text(spy), std::string("//RL\nKM Port Limit: 3\n"));
}

void tst_reply_gathering::settings_asked_during_a_cycle_join_it()
{
    ReplyGathering gathering;
    QSignalSpy spy(&gathering, &ReplyGathering::gathered);
    gathering.await_cycle();
    gathering.await_settings();
    gathering.add_datagram(typical_settings + typical_status + typical_layout);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<Reply>(), Reply::cycle);

    // Alone, the settings reply is taken by itself, from the first datagram that carries it.
    gathering.await_settings();
    gathering.add_datagram("**C2\n");
    gathering.add_datagram(typical_settings);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<Reply>(), Reply::settings);
    QCOMPARE(gathered_text(spy, 1), typical_settings);
}

void tst_reply_gathering::new_link_drops_what_was_awaited()
{
    ReplyGathering gathering;
    QSignalSpy spy(&gathering, &ReplyGathering::gathered);
    gathering.await_cycle();
    gathering.add_piece(QString::fromStdString(typical_settings));
    gathering.piece_handled(false);
    gathering.restart();
    QVERIFY(!gathering.pending());
    QCOMPARE(gathering.serial_text(), QString());
    QTest::qWait(1300);
    QCOMPARE(spy.count(), 0);
}

QTEST_GUILESS_MAIN(tst_reply_gathering)
#include "tst_reply_gathering.moc"
