// Wire format of commands and the guarded operations of the links.
#include "app/event_log.h"
#include "app/guarded.h"
#include "app/wire_format.h"
#include "support/modal_driver.h"

#include <QFile>
#include <QTest>

#include <stdexcept>

class TestWireFormat : public QObject
{
    Q_OBJECT

private slots:
    void hex_text_data();
    void hex_text();
    void command_bytes_data();
    void command_bytes();
    void toolkit_command_bytes();
    void failure_is_logged_and_shown();
};

void TestWireFormat::hex_text_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("settings query with CR") << QByteArray("//rl\r") << QByteArray("2f2f726c0d");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("leading zero below 16") << QByteArray("\x01\x0f", 2) << QByteArray("010f");
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QByteArray("610062");
    QTest::newRow("bytes 0x80 and above, lowercase")
        << QByteArray("\x80\xab\xff") << QByteArray("80abff");
}

void TestWireFormat::hex_text()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, hex);
    QCOMPARE(QByteArray::fromStdString(text_to_hex(text.toStdString())), hex);
}

void TestWireFormat::command_bytes_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("query") << QByteArray("//rl") << QByteArray::fromHex("2f2f726c0d");
    QTest::newRow("empty command is a lone CR") << QByteArray() << QByteArray("\r");
    QTest::newRow("non-ASCII unchanged") << QByteArray("//MM C1 1 1 Gr\xc3\xbc\xc3\x9f")
                                         << QByteArray("//MM C1 1 1 Gr\xc3\xbc\xc3\x9f\r");
    QTest::newRow("raw high bytes") << QByteArray("\x80\xfe") << QByteArray("\x80\xfe\r");
}

void TestWireFormat::command_bytes()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, wire);
    std::string text = command.toStdString();
    QCOMPARE(command_to_bytes(text), wire);
    // The carriage return is appended to the caller's string.
    QCOMPARE(QByteArray::fromStdString(text), command + '\r');
}

void TestWireFormat::toolkit_command_bytes()
{
    QString command = QStringLiteral("//FF01B01FF02B02FF03B03FF04B04");
    QCOMPARE(text_command_to_bytes(command), QByteArray("//FF01B01FF02B02FF03B03FF04B04\r"));
    QString name = QStringLiteral("Größe");
    QCOMPARE(text_command_to_bytes(name), QByteArray("Gr\xc3\xb6\xc3\x9f"
                                                     "e\r"));
}

void TestWireFormat::failure_is_logged_and_shown()
{
    open_log();
    ModalDriver driver;
    bool after_throw = false;
    const bool ok = run_guarded(QStringLiteral("Write data error"), [&] {
        throw std::runtime_error("write failed");
        after_throw = true;
    });
    close_log();
    QVERIFY(!ok);
    QVERIFY(!after_throw);
    QCOMPARE(driver.messages(), QStringList{"Write data error"});
    QCOMPARE(driver.message_icons(), QList<int>{int(QMessageBox::Warning)});
    QFile log(QString::fromStdString(log_file_path()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QVERIFY(lines.size() >= 2);
    QVERIFY(lines[1].startsWith("Write data error   "));

    QVERIFY(run_guarded(QStringLiteral("Close serial error"), [] {}));
    QCOMPARE(driver.messages().size(), 1);

    // Not every library throws a std::exception: the same report, the program goes on.
    QVERIFY(!run_guarded(QStringLiteral("Close socket error"), [] { throw 42; }));
    QCOMPARE(driver.messages(), (QStringList{"Write data error", "Close socket error"}));
}

QTEST_MAIN(TestWireFormat)
#include "tst_wire_format.moc"
