// Frames and reply fields of the module configuration protocol, checked byte for byte
// against frames worked out by hand.

#include "usr/usr_frames.h"

#include <QTest>

#include <stdexcept>

namespace {

const QByteArray mac = QByteArray::fromHex("d8b04c000001");

usr::Settings_frame_fields settings_fixture()
{
    usr::Settings_frame_fields fields;
    fields.mac = mac;
    fields.username = QStringLiteral("admin");
    fields.password = QStringLiteral("admin");
    fields.ip_allocation = usr::Ip_allocation::static_ip;
    fields.ip = QStringLiteral("192.168.0.7");
    fields.gateway = QStringLiteral("192.168.0.1");
    fields.subnet_mask = QStringLiteral("255.255.255.0");
    // Bytes after the terminating zero belong to the field and must survive.
    fields.name_field = QByteArray::fromHex("41424300444546000000000000000000");
    fields.new_username = fields.username;
    fields.new_password = fields.password;
    return fields;
}

// A 36-byte search reply: IP at 5 in reading order, MAC at 9, name field at 19.
QByteArray search_reply(const QByteArray &ip, const QByteArray &name_field)
{
    return QByteArray::fromHex("0102030405") + ip + mac + QByteArray::fromHex("00000000") +
           name_field + QByteArray::fromHex("ee");
}

} // namespace

Q_DECLARE_METATYPE(usr::Settings_frame_fields)
Q_DECLARE_METATYPE(usr::Ip_allocation)

class tst_usr_frames : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void settings_frame_offsets();
    void encoding_failures_data();
    void encoding_failures();
    void address_field_data();
    void address_field();
    void hex_round_trip();
    void search_reply_fields_data();
    void search_reply_fields();
    void login_reply_fields_data();
    void login_reply_fields();
    void short_replies_throw();
};

void tst_usr_frames::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("search") << usr::search_frame() << QByteArray::fromHex("ff010102");
    QTest::newRow("login, zero MAC, empty credentials")
        << usr::login_frame(QByteArray(6, '\0'), {}, {})
        << QByteArray::fromHex("ff130300000000000000000000000000000000000016");
    QTest::newRow("login, three-letter username zero-filled")
        << usr::login_frame(mac, QStringLiteral("abc"), QStringLiteral("secret"))
        << QByteArray::fromHex("ff1303d8b04c00000161626300000073656372657497");
    QTest::newRow("commit differs in command and checksum only")
        << usr::commit_frame(mac, QStringLiteral("abc"), QStringLiteral("secret"))
        << QByteArray::fromHex("ff1304d8b04c00000161626300000073656372657498");
    QTest::newRow("settings, static, name field with bytes after its end")
        << usr::settings_frame(settings_fixture())
        << QByteArray::fromHex(
               "ff5605d8b04c00000161646d696e0061646d696e000938038020195000020700a8c00100a8c000"
               "ffffff4142430044454600000000000000000061646d696e0061646d696e0002010000d8b04c00"
               "0001100e00000100000004");

    usr::Settings_frame_fields changed = settings_fixture();
    changed.ip_allocation = usr::Ip_allocation::dhcp;
    changed.ip = QStringLiteral("10.0.0.2");
    changed.gateway = QStringLiteral("10.0.0.1");
    changed.subnet_mask = QStringLiteral("255.0.0.0");
    changed.name_field = usr::text_field(QStringLiteral("ABCDEFGHIJKLMNOP"), usr::name_width);
    changed.new_username = QStringLiteral("root");
    changed.new_password = QStringLiteral("pw");
    QTest::newRow("settings, DHCP, 16-letter name, new credentials")
        << usr::settings_frame(changed)
        << QByteArray::fromHex(
               "ff5605d8b04c00000161646d696e0061646d696e000938030020195000020200000a0100000a00"
               "0000ff4142434445464748494a4b4c4d4e4f50726f6f74000070770000000002010000d8b04c00"
               "0001100e00000100000051");
}

void tst_usr_frames::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

void tst_usr_frames::settings_frame_offsets()
{
    const QByteArray frame = usr::settings_frame(settings_fixture());
    QCOMPARE(frame.size(), 89);
    QCOMPARE(frame.mid(30, 4), QByteArray::fromHex("0700a8c0"));
    QCOMPARE(frame.mid(42, 16), settings_fixture().name_field);
    QCOMPARE(frame.mid(74, 6), mac);
}

void tst_usr_frames::encoding_failures_data()
{
    QTest::addColumn<usr::Settings_frame_fields>("fields");

    auto row = [](const char *name, auto change) {
        usr::Settings_frame_fields fields = settings_fixture();
        change(fields);
        QTest::newRow(name) << fields;
    };
    row("IP octet 256", [](auto &f) { f.ip = QStringLiteral("192.168.0.256"); });
    row("IP with three parts", [](auto &f) { f.ip = QStringLiteral("192.168.1"); });
    row("IP with five parts", [](auto &f) { f.ip = QStringLiteral("1.2.3.4.5"); });
    row("empty IP", [](auto &f) { f.ip.clear(); });
    row("empty part", [](auto &f) { f.ip = QStringLiteral("192..0.7"); });
    row("failed read in the store", [](auto &f) { f.gateway = QStringLiteral("-1"); });
    row("blank before a part", [](auto &f) { f.subnet_mask = QStringLiteral("255.255. 255.0"); });
    row("sign before a part", [](auto &f) { f.ip = QStringLiteral("+1.2.3.4"); });
    row("huge part", [](auto &f) { f.ip = QStringLiteral("4294967303.0.0.1"); });
    row("username of 7 letters", [](auto &f) { f.new_username = QStringLiteral("abcdefg"); });
    row("password of 6 letters, 7 UTF-8 bytes",
        [](auto &f) { f.password = QStringLiteral("abcde\u00e4"); });
    row("no module MAC", [](auto &f) { f.mac.clear(); });
    row("name field of 15 bytes", [](auto &f) { f.name_field.chop(1); });
}

void tst_usr_frames::encoding_failures()
{
    QFETCH(usr::Settings_frame_fields, fields);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, usr::settings_frame(fields));
}

void tst_usr_frames::address_field_data()
{
    QTest::addColumn<QString>("dotted");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("last octet first")
        << "192.168.0.7" << QByteArray::fromHex("0700a8c0") << "192.168.0.7";
    QTest::newRow("all zero") << "0.0.0.0" << QByteArray::fromHex("00000000") << "0.0.0.0";
    QTest::newRow("all 255") << "255.255.255.255" << QByteArray::fromHex("ffffffff")
                             << "255.255.255.255";
    QTest::newRow("leading zeros dropped")
        << "010.001.000.007" << QByteArray::fromHex("0700010a") << "10.1.0.7";
}

void tst_usr_frames::address_field()
{
    QFETCH(QString, dotted);
    QFETCH(QByteArray, field);
    QFETCH(QString, decoded);
    QCOMPARE(usr::address_field(dotted), field);
    QCOMPARE(usr::dotted_from_reversed(field), decoded);
}

void tst_usr_frames::hex_round_trip()
{
    const QByteArray bytes = QByteArray::fromHex("00ff7fa5");
    QCOMPARE(usr::to_hex(bytes), QStringLiteral("00ff7fa5"));
    QCOMPARE(usr::from_hex(QStringLiteral("00FF7fA5")), bytes);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, usr::from_hex(QStringLiteral("abc")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, usr::from_hex(QStringLiteral("0g")));
}

void tst_usr_frames::search_reply_fields_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("name");

    const QByteArray ip = QByteArray::fromHex("c0a80007");
    QTest::newRow("name ends at the first zero")
        << search_reply(ip, QByteArray::fromHex("41424300444546000000000000000000"))
        << "192.168.0.7"
        << "ABC";
    QTest::newRow("16 letters, no zero")
        << search_reply(ip, QByteArrayLiteral("ABCDEFGHIJKLMNOP")) << "192.168.0.7"
        << "ABCDEFGHIJKLMNOP";
    QTest::newRow("all-zero name")
        << search_reply(QByteArray::fromHex("0a63000c"), QByteArray(16, '\0')) << "10.99.0.12"
        << "";
    QTest::newRow("UTF-8 name") << search_reply(ip, usr::text_field(QStringLiteral("Z\u00fcrich"),
                                                                    usr::name_width))
                                << "192.168.0.7"
                                << "Z\u00fcrich";
}

void tst_usr_frames::search_reply_fields()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, ip);
    QFETCH(QString, name);
    QCOMPARE(reply.size(), usr::search_reply_size);
    QCOMPARE(usr::search_reply_ip(reply), ip);
    QCOMPARE(usr::search_reply_mac(reply), mac);
    QCOMPARE(usr::decode_name(usr::search_reply_name_field(reply)), name);
    QCOMPARE(usr::search_reply_name_field(reply), reply.mid(19, 16));
}

void tst_usr_frames::login_reply_fields_data()
{
    QTest::addColumn<char>("mode");
    QTest::addColumn<usr::Ip_allocation>("allocation");

    QTest::newRow("0x40 is DHCP") << char(0x40) << usr::Ip_allocation::dhcp;
    QTest::newRow("0x80 is static") << char(0x80) << usr::Ip_allocation::static_ip;
    QTest::newRow("0x00 is static too") << char(0x00) << usr::Ip_allocation::static_ip;
}

void tst_usr_frames::login_reply_fields()
{
    QFETCH(char, mode);
    QFETCH(usr::Ip_allocation, allocation);

    QByteArray reply(usr::login_accepted_size, '\x5a');
    reply[3] = mode;
    reply.replace(9, 12,
                  QByteArray::fromHex("0700a8c0"
                                      "0100a8c0"
                                      "00ffffff"));
    QCOMPARE(usr::ip_allocation_from_login_reply(reply), allocation);
    QCOMPARE(usr::address_from_login_reply(reply, usr::login_reply_ip_offset), "192.168.0.7");
    QCOMPARE(usr::address_from_login_reply(reply, usr::login_reply_gateway_offset), "192.168.0.1");
    QCOMPARE(usr::address_from_login_reply(reply, usr::login_reply_subnet_mask_offset),
             "255.255.255.0");
}

void tst_usr_frames::short_replies_throw()
{
    const QByteArray refusal(usr::login_refused_size, '\0');
    QCOMPARE(usr::ip_allocation_from_login_reply(refusal), usr::Ip_allocation::static_ip);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             usr::address_from_login_reply(refusal, usr::login_reply_ip_offset));
    // Only the last byte of the field missing must fail as well.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             usr::address_from_login_reply(QByteArray(12, '\0'), 9));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, usr::ip_allocation_from_login_reply("abc"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, usr::search_reply_name_field(QByteArray(34, 0)));
}

QTEST_APPLESS_MAIN(tst_usr_frames)
#include "tst_usr_frames.moc"
