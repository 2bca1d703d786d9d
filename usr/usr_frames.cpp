#include "usr/usr_frames.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace usr {

namespace {

constexpr quint8 header = 0xFF;
constexpr quint8 search_command = 0x01;
constexpr quint8 login_command = 0x03;
constexpr quint8 commit_command = 0x04;
constexpr quint8 settings_command = 0x05;

constexpr int search_reply_ip_offset = 5;
constexpr int search_reply_mac_offset = 9;
constexpr int search_reply_name_offset = 19;
constexpr int login_reply_allocation_offset = 3;

constexpr char login_reply_dhcp = 0x40;

// Byte groups of the settings frame whose meaning the module keeps to itself.
const QByteArray settings_fixed_1 = QByteArray::fromHex("093803");
const QByteArray settings_fixed_2 = QByteArray::fromHex("2019500002");
const QByteArray settings_fixed_3 = QByteArray::fromHex("02010000");
const QByteArray settings_fixed_4 = QByteArray::fromHex("100e000001000000");

int hex_digit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    throw std::invalid_argument("not a hex digit");
}

QByteArray cut(const QByteArray &reply, int offset, int width)
{
    if (offset < 0 || width < 0 || reply.size() < offset + width)
        throw std::out_of_range("reply too short for the field");
    return reply.mid(offset, width);
}

QByteArray mac_field(const QByteArray &mac)
{
    if (mac.size() != mac_width)
        throw std::invalid_argument("MAC must be six bytes");
    return mac;
}

QByteArray credentials_frame(quint8 command, const QByteArray &mac, const QString &username,
                             const QString &password)
{
    return frame(command, mac_field(mac) + text_field(username, username_width) +
                              text_field(password, password_width));
}

QString dotted(const QByteArray &four)
{
    if (four.size() != 4)
        throw std::invalid_argument("an address has four bytes");
    QStringList parts;
    for (char byte : four)
        parts << QString::number(static_cast<quint8>(byte));
    return parts.join(u'.');
}

} // namespace

QString to_hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QByteArray from_hex(const QString &hex)
{
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("odd number of hex digits");
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2)
        bytes.append(static_cast<char>(hex_digit(hex[i]) * 16 + hex_digit(hex[i + 1])));
    return bytes;
}

QByteArray frame(quint8 command, const QByteArray &data)
{
    if (data.size() > 254)
        throw std::invalid_argument("frame data too long");
    QByteArray result;
    result.append(static_cast<char>(header));
    result.append(static_cast<char>(data.size() + 1));
    result.append(static_cast<char>(command));
    result.append(data);
    quint8 sum = 0;
    for (qsizetype i = 1; i < result.size(); ++i)
        sum += static_cast<quint8>(result[i]);
    result.append(static_cast<char>(sum));
    return result;
}

QByteArray text_field(const QString &text, int width)
{
    QByteArray field = text.toUtf8();
    if (field.size() > width)
        throw std::invalid_argument("text does not fit its field");
    // The module reads the text up to its first zero byte, the start of the padding.
    if (field.contains('\0'))
        throw std::invalid_argument("text holds a zero byte");
    field.append(width - field.size(), '\0');
    return field;
}

QByteArray address_field(const QString &dotted)
{
    const QStringList parts = dotted.split(u'.');
    if (parts.size() != 4)
        throw std::invalid_argument("an address has four parts");
    QByteArray field;
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        // toUInt alone would take blanks and signs; only plain digits are a part.
        if (part->isEmpty() || !std::all_of(part->cbegin(), part->cend(),
                                            [](QChar c) { return c >= u'0' && c <= u'9'; }))
            throw std::invalid_argument("address part is not a decimal number");
        bool ok = false;
        const uint value = part->toUInt(&ok);
        if (!ok || value > 255)
            throw std::invalid_argument("address part outside 0..255");
        field.append(static_cast<char>(value));
    }
    return field;
}

QString dotted_from_reading_order(const QByteArray &four)
{
    return dotted(four);
}

QString dotted_from_reversed(const QByteArray &four)
{
    QByteArray reading_order(four);
    std::reverse(reading_order.begin(), reading_order.end());
    return dotted(reading_order);
}

QByteArray search_frame()
{
    return frame(search_command, {});
}

QByteArray login_frame(const QByteArray &mac, const QString &username, const QString &password)
{
    return credentials_frame(login_command, mac, username, password);
}

QByteArray commit_frame(const QByteArray &mac, const QString &username, const QString &password)
{
    return credentials_frame(commit_command, mac, username, password);
}

QByteArray settings_frame(const Settings_frame_fields &fields)
{
    if (fields.name_field.size() != name_width)
        throw std::invalid_argument("name field must be sixteen bytes");

    QByteArray data;
    data += mac_field(fields.mac);
    data += text_field(fields.username, username_width);
    data += text_field(fields.password, password_width);
    data += settings_fixed_1;
    data += ip_allocation_code(fields.ip_allocation);
    data += settings_fixed_2;
    data += address_field(fields.ip);
    data += address_field(fields.gateway);
    data += address_field(fields.subnet_mask);
    data += fields.name_field;
    data += text_field(fields.new_username, username_width);
    data += text_field(fields.new_password, password_width);
    data += settings_fixed_3;
    data += fields.mac;
    data += settings_fixed_4;
    return frame(settings_command, data);
}

QString search_reply_ip(const QByteArray &reply)
{
    return dotted_from_reading_order(cut(reply, search_reply_ip_offset, 4));
}

QByteArray search_reply_mac(const QByteArray &reply)
{
    return cut(reply, search_reply_mac_offset, mac_width);
}

QByteArray search_reply_name_field(const QByteArray &reply)
{
    return cut(reply, search_reply_name_offset, name_width);
}

QString decode_name(const QByteArray &name_field)
{
    const qsizetype end = name_field.indexOf('\0');
    return QString::fromUtf8(end < 0 ? name_field : name_field.left(end));
}

Ip_allocation ip_allocation_from_login_reply(const QByteArray &reply)
{
    const char mode = cut(reply, login_reply_allocation_offset, 1).at(0);
    return mode == login_reply_dhcp ? Ip_allocation::dhcp : Ip_allocation::static_ip;
}

QString address_from_login_reply(const QByteArray &reply, int offset)
{
    return dotted_from_reversed(cut(reply, offset, 4));
}

} // namespace usr
