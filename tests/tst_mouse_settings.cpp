// Custom mouse movement settings as texts: the command a submit sends, the command stored from
// the device's slot text, the edit fields and the list item a slot text gives, and the
// validation of what is typed.
#include "device/device_commands.h"
#include "device/device_settings.h"
#include "device/mouse_text.h"

#include <QTest>

#include <stdexcept>

namespace {

const QString range_message = QStringLiteral("Mouse Speed Range is between 1-500");
const QString name_taken = QStringLiteral("This custom name already exists");

} // namespace

class TestMouseSettings : public QObject
{
    Q_OBJECT

private slots:
    void movement_command_is_cut_after_99_bytes_data();
    void movement_command_is_cut_after_99_bytes();
    void stored_command_from_the_reply_data();
    void stored_command_from_the_reply();
    void slot_text_fills_the_fields_data();
    void slot_text_fills_the_fields();
    void validation_data();
    void validation();
    void custom_item_name_from_the_text_data();
    void custom_item_name_from_the_text();
};

void TestMouseSettings::movement_command_is_cut_after_99_bytes_data()
{
    // "//MM C1 200 300 " takes 16 bytes, so 82 name bytes leave room for the final space.
    QTest::addColumn<int>("name_length");
    QTest::addColumn<bool>("final_space_kept");
    QTest::newRow("short name") << 4 << true;
    QTest::newRow("name filling the buffer exactly") << 82 << true;
    QTest::newRow("one byte more drops the final space") << 83 << false;
    QTest::newRow("very long name") << 100000 << false;
}

void TestMouseSettings::movement_command_is_cut_after_99_bytes()
{
    QFETCH(int, name_length);
    QFETCH(bool, final_space_kept);
    const std::string name(name_length, 'n');
    const std::string command = custom_movement_command(1, "200", "300", name);
    QVERIFY(command.size() <= 99);
    QCOMPARE(command.substr(0, 20), std::string("//MM C1 200 300 nnnn"));
    QCOMPARE(command.back() == ' ', final_space_kept);
    QCOMPARE(command.size(), std::min<std::size_t>(99, 17 + name_length));
}

void TestMouseSettings::stored_command_from_the_reply_data()
{
    const QByteArray reply = "KM Port Limit: 4\nC1\t120 080 SLOW\nC2\t  7   9 X Y\nC4\t1\n"
                             "Channels resolution: 1 2 3 4\n";
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("name"); // the slot's item in the resolution lists
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("device fields and listed name")
        << reply << 1 << "SLOW" << QByteArray("//MM C1 120 080 SLOW");
    QTest::newRow("blank-padded fields folded")
        << reply << 2 << "XY" << QByteArray("//MM C2 7 9 XY");
    QTest::newRow("missing slot line reads 0")
        << reply << 3 << "MID" << QByteArray("//MM C3 0 MID");
    QTest::newRow("slot text too short for Y")
        << reply << 4 << "TOP" << QByteArray("//MM C4 1 TOP");
    QTest::newRow("no custom item: no name") << reply << 1 << "" << QByteArray("//MM C1 120 080 ");
    QTest::newRow("name cut after 49 bytes")
        << reply << 1 << QString(60, u'N') << QByteArray("//MM C1 120 080 ") + QByteArray(33, 'N');
}

void TestMouseSettings::stored_command_from_the_reply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, slot);
    QFETCH(QString, name);
    QFETCH(QByteArray, command);
    const std::string slot_text = slot_text_in_reply(reply.toStdString(), slot);
    QCOMPARE(QByteArray::fromStdString(custom_slot_command(slot, slot_text, name.toStdString())),
             command);
}

void TestMouseSettings::slot_text_fills_the_fields_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("name");
    QTest::newRow("name with a blank") << "120 080 SLOW MOVE"
                                       << "120"
                                       << "080"
                                       << "SLOWMOVE";
    QTest::newRow("tabs and blanks dropped from the name") << "001 002 \tfast lane\t"
                                                           << "001"
                                                           << "002"
                                                           << "fastlane";
    QTest::newRow("too short for a name") << "120 080 "
                                          << "120"
                                          << "080"
                                          << "";
    QTest::newRow("too short for Y") << "1234"
                                     << "123"
                                     << ""
                                     << "";
    QTest::newRow("short X") << "12"
                             << "12"
                             << ""
                             << "";
    QTest::newRow("empty label") << ""
                                 << ""
                                 << ""
                                 << "";
}

void TestMouseSettings::slot_text_fills_the_fields()
{
    QFETCH(QString, label);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, name);
    const CustomSettingFields fields = custom_setting_fields(label);
    QCOMPARE(fields.x, x);
    QCOMPARE(fields.y, y);
    QCOMPARE(fields.name, name);
}

void TestMouseSettings::validation_data()
{
    // Custom items C1..C4: FAST, SLOW, Mid, TOP. The plain cases (each field missing, a fixed
    // or another slot's name, speeds 0 and 501, no number) are in tst_device_settings.
    QTest::addColumn<int>("slot_index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("all empty: name first") << 0 << ""
                                           << ""
                                           << ""
                                           << "Enter name of setting";
    QTest::newRow("another slot's name in lower case") << 0 << "slow"
                                                       << "5"
                                                       << "5" << name_taken;
    QTest::newRow("own slot's name kept") << 1 << "slow"
                                          << "5"
                                          << "5"
                                          << "";
    QTest::newRow("1080p differs from 1080P") << 0 << "1080p"
                                              << "5"
                                              << "5"
                                              << "";
    QTest::newRow("mixed-case item never met") << 0 << "Mid"
                                               << "5"
                                               << "5"
                                               << "";
    QTest::newRow("name checked before range") << 0 << "slow"
                                               << "0"
                                               << "5" << name_taken;
    QTest::newRow("X 501") << 0 << "Quick"
                           << "501"
                           << "300" << range_message;
    QTest::newRow("X beyond int") << 0 << "Quick"
                                  << "4294967297"
                                  << "300" << range_message;
    QTest::newRow("X 500 and Y 1") << 0 << "Quick"
                                   << "500"
                                   << "1"
                                   << "";
    QTest::newRow("leading zeros") << 0 << "Quick"
                                   << "080"
                                   << "001"
                                   << "";
}

void TestMouseSettings::validation()
{
    QFETCH(int, slot_index);
    QFETCH(QString, name);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, message);
    DeviceSettings settings;
    settings.slot_texts = {"001 001 FAST", "001 001 SLOW", "001 001 Mid", "001 001 TOP"};
    QCOMPARE(custom_setting_problem(settings, slot_index, name, x, y), message);
}

void TestMouseSettings::custom_item_name_from_the_text_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("item"); // null: refused
    QTest::newRow("slot text") << QByteArray("120 080 SLOW MOVE") << 8 << "SLOWMOVE";
    QTest::newRow("stored command") << QByteArray("//MM C1 120 080 SLOW") << 15 << "SLOW";
    QTest::newRow("absent slot reads 0") << QByteArray("0") << 8 << QString();
    QTest::newRow("empty stored line") << QByteArray() << 15 << QString();
}

void TestMouseSettings::custom_item_name_from_the_text()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(QString, item);
    if (item.isNull()) {
        // The reply update turns this into a re-query, so it must reach the caller.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 custom_item_name(text.toStdString(), std::size_t(offset)));
        return;
    }
    QCOMPARE(QString::fromStdString(custom_item_name(text.toStdString(), std::size_t(offset))),
             item);
}

QTEST_APPLESS_MAIN(TestMouseSettings)

#include "tst_mouse_settings.moc"
