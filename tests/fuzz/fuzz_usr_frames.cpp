// The module protocol's frames and replies without sockets: a frame the client builds decodes
// to the fields it was built from, and search and login replies of any bytes read as their
// fields or are refused as too short.
#include "usr/usr_frames.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

// Takes the fields of a frame from the input, in order; past its end every field is empty.
class Reader
{
public:
    Reader(const std::uint8_t *data, std::size_t size) : data(data), size(size) {}

    quint8 byte() { return pos < size ? data[pos++] : 0; }
    QByteArray bytes(std::size_t count)
    {
        const std::size_t n = std::min(count, size - pos);
        QByteArray result(reinterpret_cast<const char *>(data + pos), qsizetype(n));
        pos += n;
        return result;
    }
    // A length byte (0 to 15) and that many bytes as UTF-8.
    QString text() { return QString::fromUtf8(bytes(byte() % 16)); }
    // Mostly four bytes written as a dotted address, sometimes any text.
    QString address()
    {
        if (byte() < 0xE0) {
            QStringList parts;
            for (char b : bytes(4))
                parts << QString::number(quint8(b));
            return parts.join(u'.');
        }
        return text();
    }
    usr::Ip_allocation allocation()
    {
        return byte() & 1 ? usr::Ip_allocation::static_ip : usr::Ip_allocation::dhcp;
    }

private:
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos = 0;
};

// The module's reading of the frames, written out independently.
struct Decoded
{
    quint8 command;
    QByteArray data;
};

Decoded decode_frame(const QByteArray &frame)
{
    if (frame.size() < 4 || quint8(frame[0]) != 0xFF || quint8(frame[1]) != frame.size() - 3)
        __builtin_trap();
    quint8 sum = 0;
    for (qsizetype i = 1; i + 1 < frame.size(); ++i)
        sum += quint8(frame[i]);
    if (sum != quint8(frame.back()))
        __builtin_trap();
    return {quint8(frame[2]), frame.mid(3, frame.size() - 4)};
}

// A text field ends at its first zero byte.
QString text_from_field(const QByteArray &field)
{
    const qsizetype zero = field.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? field : field.left(zero));
}

// Four parts of plain digits, each 0 to 255, as numbers in reading order; empty when the text
// is no address.
QByteArray address_parts(const QString &dotted)
{
    const QStringList parts = dotted.split(u'.');
    if (parts.size() != 4)
        return {};
    QByteArray numbers;
    for (const QString &part : parts) {
        if (part.isEmpty())
            return {};
        uint value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return {};
            value = value * 10 + uint(c.unicode() - u'0');
            if (value > 255)
                return {};
        }
        numbers.append(char(value));
    }
    return numbers;
}

QByteArray reversed(QByteArray bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

bool fits(const QString &text, int width)
{
    return text.toUtf8().size() <= width && !text.contains(QChar(u'\0'));
}

void check_settings_frame(Reader &in)
{
    usr::Settings_frame_fields f;
    f.mac = in.bytes(6);
    f.username = in.text();
    f.password = in.text();
    f.ip_allocation = in.allocation();
    f.ip = in.address();
    f.gateway = in.address();
    f.subnet_mask = in.address();
    f.name_field = in.bytes(16);
    f.new_username = in.text();
    f.new_password = in.text();
    const bool valid = f.mac.size() == 6 && fits(f.username, 6) && fits(f.password, 6) &&
                       !address_parts(f.ip).isEmpty() && !address_parts(f.gateway).isEmpty() &&
                       !address_parts(f.subnet_mask).isEmpty() && f.name_field.size() == 16 &&
                       fits(f.new_username, 6) && fits(f.new_password, 6);
    QByteArray frame;
    try {
        frame = usr::settings_frame(f);
    } catch (const std::invalid_argument &) {
        if (valid)
            __builtin_trap();
        return;
    }
    if (!valid)
        __builtin_trap();
    const Decoded d = decode_frame(frame);
    const QByteArray &b = d.data;
    if (d.command != 0x05 || b.size() != 85 || b.mid(0, 6) != f.mac ||
        text_from_field(b.mid(6, 6)) != f.username || text_from_field(b.mid(12, 6)) != f.password ||
        b.mid(18, 3) != QByteArray::fromHex("093803") ||
        b.at(21) != (f.ip_allocation == usr::Ip_allocation::dhcp ? '\x00' : '\x80') ||
        b.mid(22, 5) != QByteArray::fromHex("2019500002") ||
        reversed(b.mid(27, 4)) != address_parts(f.ip) ||
        reversed(b.mid(31, 4)) != address_parts(f.gateway) ||
        reversed(b.mid(35, 4)) != address_parts(f.subnet_mask) || b.mid(39, 16) != f.name_field ||
        text_from_field(b.mid(55, 6)) != f.new_username ||
        text_from_field(b.mid(61, 6)) != f.new_password ||
        b.mid(67, 4) != QByteArray::fromHex("02010000") || b.mid(71, 6) != f.mac ||
        b.mid(77, 8) != QByteArray::fromHex("100e000001000000"))
        __builtin_trap();
}

void check_credentials_frame(Reader &in, bool commit)
{
    const QByteArray mac = in.bytes(6);
    const QString username = in.text();
    const QString password = in.text();
    const bool valid = mac.size() == 6 && fits(username, 6) && fits(password, 6);
    QByteArray frame;
    try {
        frame = commit ? usr::commit_frame(mac, username, password)
                       : usr::login_frame(mac, username, password);
    } catch (const std::invalid_argument &) {
        if (valid)
            __builtin_trap();
        return;
    }
    const Decoded d = decode_frame(frame);
    if (!valid || d.command != (commit ? 0x04 : 0x03) || d.data.size() != 18 ||
        d.data.left(6) != mac || text_from_field(d.data.mid(6, 6)) != username ||
        text_from_field(d.data.mid(12, 6)) != password)
        __builtin_trap();
}

// What the client reads from a reply of any bytes: the field, or out_of_range when the reply
// ends before it.
template <typename Read> void expect_field(const QByteArray &reply, int end, Read read)
{
    try {
        read();
    } catch (const std::out_of_range &) {
        if (reply.size() >= end)
            __builtin_trap();
        return;
    }
    if (reply.size() < end)
        __builtin_trap();
}

void check_search_reply(const QByteArray &reply)
{
    expect_field(reply, 9, [&] {
        if (address_parts(usr::search_reply_ip(reply)) != reply.mid(5, 4))
            __builtin_trap();
    });
    expect_field(reply, 15, [&] {
        const QByteArray mac = usr::search_reply_mac(reply);
        if (mac != reply.mid(9, 6) || usr::from_hex(usr::to_hex(mac)) != mac)
            __builtin_trap();
    });
    expect_field(reply, 35, [&] {
        const QString name = usr::decode_name(usr::search_reply_name_field(reply));
        if (name != text_from_field(reply.mid(19, 16)))
            __builtin_trap();
    });
}

void check_login_reply(const QByteArray &reply)
{
    // The client keeps a login reply as hex and reads its fields from that.
    const QByteArray kept = usr::from_hex(usr::to_hex(reply));
    if (kept != reply)
        __builtin_trap();
    expect_field(kept, 4, [&] {
        const usr::Ip_allocation mode = usr::ip_allocation_from_login_reply(kept);
        if (mode != (kept[3] == 0x40 ? usr::Ip_allocation::dhcp : usr::Ip_allocation::static_ip))
            __builtin_trap();
    });
    for (int offset : {usr::login_reply_ip_offset, usr::login_reply_gateway_offset,
                       usr::login_reply_subnet_mask_offset}) {
        expect_field(kept, offset + 4, [&] {
            const QString dotted = usr::address_from_login_reply(kept, offset);
            if (reversed(address_parts(dotted)) != kept.mid(offset, 4) ||
                usr::address_field(dotted) != kept.mid(offset, 4))
                __builtin_trap();
        });
    }
}

// Hex from any text: refused, or the bytes whose lowercase hex it is.
void check_hex(const QString &hex)
{
    try {
        if (usr::to_hex(usr::from_hex(hex)) != hex.toLower())
            __builtin_trap();
    } catch (const std::invalid_argument &) {
    }
}

} // namespace

// The first byte picks what the rest of the input is: the fields of a settings, login or
// commit frame, a search reply, a login reply or a hex text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    Reader in(data + 1, size - 1);
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 6) {
    case 0:
        check_settings_frame(in);
        break;
    case 1:
    case 2:
        check_credentials_frame(in, data[0] % 6 == 2);
        break;
    case 3:
        check_search_reply(rest);
        break;
    case 4:
        check_login_reply(rest);
        break;
    default:
        check_hex(QString::fromLatin1(rest));
        break;
    }
    return 0;
}
