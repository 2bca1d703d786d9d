// The reply texts as pure functions: the value after a key, the layout codes, the resolution
// codes, a datagram's piece and the network reply cycle gathered from its datagrams.
#include "device/layout_code.h"
#include "device/reply_text.h"
#include "support/sample_replies.h"

#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

using Texts = std::vector<std::string>;

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Texts)

namespace QTest {
template <> char *toString(const std::string &text)
{
    return QTest::toPrettyCString(text.data(), qsizetype(text.size()));
}
template <> char *toString(const Texts &texts)
{
    QByteArray joined;
    for (const std::string &text : texts)
        joined += '"' + QByteArray::fromStdString(text) + "\" ";
    return qstrdup(joined.constData());
}
} // namespace QTest

class tst_reply_text : public QObject
{
    Q_OBJECT

private slots:
    void value_after_key_data();
    void value_after_key();
    void layout_code_in_data();
    void layout_code_in();
    void resolution_selections_data();
    void resolution_selections();
    void piece_from_bytes_data();
    void piece_from_bytes();
    void network_replies_data();
    void network_replies();
};

void tst_reply_text::value_after_key_data()
{
    QTest::addColumn<std::string>("key");
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("value");
    QTest::newRow("up to the line feed")
        << std::string("Buzzer: ") << std::string("x\nBuzzer: on\nKM Port Limit: 4\n")
        << std::string("on");
    QTest::newRow("CR LF ends the line")
        << std::string("Buzzer: ") << std::string("Buzzer: on\r\n") << std::string("on");
    QTest::newRow("only one CR belongs to the line end")
        << std::string("Buzzer: ") << std::string("Buzzer: on\r\r\n") << std::string("on\r");
    QTest::newRow("CR inside the line kept")
        << std::string("C1\t") << std::string("C1\t050\r050 SLOW\r\n")
        << std::string("050\r050 SLOW");
    QTest::newRow("CR at the end of the text")
        << std::string("Buzzer: ") << std::string("Buzzer: on\r") << std::string("on");
    QTest::newRow("CR LF right after the key")
        << std::string("Buzzer: ") << std::string("Buzzer: \r\nx") << std::string();
    QTest::newRow("to the end of the text")
        << std::string("**C") << std::string("**C2") << std::string("2");
    QTest::newRow("first occurrence")
        << std::string("**C") << std::string("**C2\n**C3\n") << std::string("2");
    QTest::newRow("absent") << std::string("Buzzer: ") << std::string("buzzer: on\n")
                            << std::string();
    QTest::newRow("line feed right after the key")
        << std::string("Buzzer: ") << std::string("Buzzer: \nx") << std::string();
    QTest::newRow("key ends the text")
        << std::string("**M") << std::string("x**M") << std::string();
}

void tst_reply_text::value_after_key()
{
    QFETCH(std::string, key);
    QFETCH(std::string, text);
    QTEST(::value_after_key(key, text), "value");
}

void tst_reply_text::layout_code_in_data()
{
    QTest::addColumn<std::string>("layout");
    QTest::addColumn<std::string>("key");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<std::string>("code");
    QTest::newRow("two characters after the key")
        << typical_layout << std::string("03B") << false << std::string("07");
    QTest::newRow("no layout reply yet")
        << std::string() << std::string("01B") << false << std::string();
    QTest::newRow("key absent") << std::string("0") << std::string("01B") << true << std::string();
    QTest::newRow("one character before the line end")
        << std::string("//FF01B5\n7") << std::string("01B") << true << std::string();
}

void tst_reply_text::layout_code_in()
{
    QFETCH(std::string, layout);
    QFETCH(std::string, key);
    QFETCH(bool, throws);
    QFETCH(std::string, code);
    if (throws)
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ::layout_code_in(layout, key));
    else
        QCOMPARE(::layout_code_in(layout, key), code);
}

void tst_reply_text::resolution_selections_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<Texts>("selections");
    QTest::addColumn<bool>("throws");
    QTest::newRow("four digits") << std::string("Channels resolution: 1 2 3 4\n")
                                 << Texts{"1", "2", "3", "4"} << false;
    QTest::newRow("custom and fixed")
        << std::string("Channels resolution: C1 5 C4 2\n") << Texts{"10", "5", "13", "2"} << false;
    QTest::newRow("C2 1 9 C1") << std::string("x\nChannels resolution: C2 1 9 C1\nBuzzer: on\n")
                               << Texts{"11", "1", "9", "10"} << false;
    QTest::newRow("a fifth code is never applied")
        << std::string("Channels resolution: 1 2 3 4 5\n") << Texts{"1", "2", "3", "4"} << false;
    QTest::newRow("a code at the twelfth character is read")
        << "Channels resolution: 1" + std::string(10, ' ') + "2\n"
        << Texts{"1", "2"} << false;
    QTest::newRow("a code after the twelfth character is not")
        << "Channels resolution: 1" + std::string(11, ' ') + "2\n"
        << Texts{"1"} << false;
    QTest::newRow("fewer codes run on into the next line")
        << std::string("Channels resolution: 1 2\nC1\t050 050 SLOW\n") << Texts{"1", "2", "10", "0"}
        << false;
    QTest::newRow("C as the last character")
        << std::string("Channels resolution: 1 C") << Texts{"1"} << false;
    QTest::newRow("key missing") << std::string("Channels: 1 2 3 4\n") << Texts{} << true;
    QTest::newRow("nothing after the key")
        << std::string("Channels resolution:") << Texts{} << true;
}

void tst_reply_text::resolution_selections()
{
    QFETCH(std::string, text);
    QFETCH(Texts, selections);
    QFETCH(bool, throws);
    if (throws)
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ::resolution_selections(text));
    else
        QCOMPARE(::resolution_selections(text), selections);
}

void tst_reply_text::piece_from_bytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("piece");
    QTest::newRow("plain") << QByteArray("KM Port Limit: 4\n")
                           << QStringLiteral("KM Port Limit: 4\n");
    QTest::newRow("cut at the first zero byte")
        << QByteArray("//RL\n\0KM Port Limit: 4\n", 22) << QStringLiteral("//RL\n");
    QTest::newRow("zero byte first") << QByteArray("\0//RL", 5) << QString();
    QTest::newRow("UTF-8 decoded") << QByteArray("Gr\xc3\xbc\xc3\x9f") << QStringLiteral("Grüß");
    QTest::newRow("invalid UTF-8 replaced") << QByteArray("a\xff\x80z") << QStringLiteral("a��z");
}

void tst_reply_text::piece_from_bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, piece);
    QCOMPARE(::piece_from_bytes(bytes), piece);
}

void tst_reply_text::network_replies_data()
{
    QTest::addColumn<Texts>("datagrams");
    QTest::addColumn<bool>("settings_complete");
    QTest::addColumn<bool>("complete");
    const std::string packed = typical_settings + typical_status + typical_layout;
    const auto halves = [](const std::string &text, const std::string &before) {
        const std::size_t at = text.find(before);
        return Texts{text.substr(0, at), text.substr(at)};
    };
    const std::string report = "Current KM Control: 2\n";
    QTest::newRow("three datagrams")
        << Texts{typical_settings, typical_status, typical_layout} << true << true;
    QTest::newRow("one datagram") << Texts{packed} << true << true;
    QTest::newRow("change report before the status reply")
        << Texts{typical_settings, report, typical_status, typical_layout} << true << true;
    QTest::newRow("settings reply without its first line")
        << Texts{without_line(typical_settings, "//RL"), typical_status, typical_layout} << true
        << true;
    Texts split = halves(typical_settings, "C3\t");
    QTest::newRow("settings reply, first half") << Texts{split.front()} << false << false;
    split.insert(split.end(), {typical_status, typical_layout});
    QTest::newRow("settings reply in two halves") << split << true << true;
    QTest::newRow("a key's value still to come")
        << Texts{replaced(typical_settings, "Buzzer: on\n", "Buzzer: ")} << false << false;
    QTest::newRow("layout reply cut inside its line")
        << Texts{typical_settings + typical_status, "//FF01B05FF02B"} << true << false;
    QTest::newRow("layout missing") << Texts{typical_settings, typical_status} << true << false;
}

// The cycle is read from the text of all its datagrams in order; it is complete once every
// line of the three replies has come.
void tst_reply_text::network_replies()
{
    QFETCH(Texts, datagrams);
    QFETCH(bool, settings_complete);
    QFETCH(bool, complete);
    NetworkReplies replies;
    std::string all;
    for (const std::string &datagram : datagrams) {
        replies.add(datagram);
        all += datagram;
    }
    QCOMPARE(replies.text(), all);
    QCOMPARE(replies.settings_complete(), settings_complete);
    QCOMPARE(replies.complete(), complete);
    replies.clear();
    QVERIFY(replies.empty());
    QVERIFY(!replies.settings_complete() && !replies.complete());
}

QTEST_APPLESS_MAIN(tst_reply_text)
#include "tst_reply_text.moc"
