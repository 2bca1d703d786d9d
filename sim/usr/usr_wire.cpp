#include "usr/usr_wire.h"

#include <QStringList>

#include <algorithm>
#include <cctype>

namespace usr_sim {

namespace {

constexpr quint8 header = 0xFF;

int expected_size(quint8 command)
{
    switch (command) {
    case 0x01:
        return 4;
    case 0x03:
    case 0x04:
        return 22;
    case 0x05:
        return 89;
    default:
        return -1;
    }
}

FrameKind kind_of(quint8 command)
{
    switch (command) {
    case 0x01:
        return FrameKind::search;
    case 0x03:
        return FrameKind::login;
    case 0x04:
        return FrameKind::commit;
    case 0x05:
        return FrameKind::settings;
    default:
        return FrameKind::invalid;
    }
}

bool settings_layout_ok(const QByteArray &f)
{
    const quint8 mode = quint8(f[24]);
    return f.mid(21, 3) == QByteArray::fromHex("093803") &&
           f.mid(25, 5) == QByteArray::fromHex("2019500002") &&
           f.mid(70, 4) == QByteArray::fromHex("02010000") &&
           f.mid(80, 8) == QByteArray::fromHex("100e000001000000") &&
           (mode == 0x00 || mode == 0x80) && f.mid(3, 6) == f.mid(74, 6);
}

// Appends the checksum of everything after the header.
QByteArray sealed(QByteArray body)
{
    body.append(char(0));
    body[body.size() - 1] = char(frame_checksum(body));
    return body;
}

QString mac_text(const QByteArray &mac)
{
    return QString::fromLatin1(mac.toHex(':'));
}

bool parse_mac(const QString &text, QByteArray *mac)
{
    QString digits = text;
    digits.remove(':').remove('-');
    if (digits.size() != 12)
        return false;
    for (QChar c : digits)
        if (!isxdigit(c.toLatin1()))
            return false;
    *mac = QByteArray::fromHex(digits.toLatin1());
    return true;
}

bool parse_credential(const QString &value, QByteArray *out, QString *error)
{
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() > 6) {
        *error = QStringLiteral("credential longer than 6 bytes");
        return false;
    }
    *out = bytes;
    return true;
}

bool parse_address(const QString &key, const QString &value, quint32 *out, QString *error)
{
    if (!parse_ip(value, out)) {
        *error = QStringLiteral("bad address for %1: %2").arg(key, value);
        return false;
    }
    return true;
}

} // namespace

bool ModuleConfig::operator==(const ModuleConfig &o) const
{
    return ip == o.ip && mac == o.mac && name_field == o.name_field && user == o.user &&
           pass == o.pass && dhcp == o.dhcp && mask == o.mask && gateway == o.gateway &&
           dhcp_ip == o.dhcp_ip && reply_ip == o.reply_ip && hang_ms == o.hang_ms &&
           static_code == o.static_code && lan == o.lan;
}

quint8 frame_checksum(const QByteArray &frame)
{
    quint8 sum = 0;
    for (int i = 1; i < frame.size() - 1; ++i)
        sum += quint8(frame[i]);
    return sum;
}

FrameCheck check_frame(const QByteArray &d)
{
    FrameCheck c;
    if (d.size() < 4) {
        c.verdict = "bad-length";
    } else if (quint8(d[0]) != header) {
        c.verdict = "bad-header";
    } else if (quint8(d[1]) + 3 != d.size()) {
        c.verdict = "bad-length";
    } else if (frame_checksum(d) != quint8(d[d.size() - 1])) {
        c.verdict = "bad-checksum";
    } else if (expected_size(quint8(d[2])) < 0) {
        c.verdict = "bad-command";
    } else if (expected_size(quint8(d[2])) != d.size()) {
        c.verdict = "bad-length";
    } else if (quint8(d[2]) == 0x05 && !settings_layout_ok(d)) {
        c.verdict = "bad-fixed";
    } else {
        c.kind = kind_of(quint8(d[2]));
        c.verdict = "ok";
    }
    return c;
}

QByteArray text_field(const QByteArray &text, int width)
{
    QByteArray f = text;
    if (f.size() < width)
        f.append(QByteArray(width - f.size(), '\0'));
    return f;
}

QByteArray field_text(const QByteArray &field)
{
    const int end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

QByteArray ip_bytes(quint32 ip)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((ip >> (24 - 8 * i)) & 0xFF);
    return b;
}

QByteArray ip_bytes_reversed(quint32 ip)
{
    QByteArray b = ip_bytes(ip);
    std::reverse(b.begin(), b.end());
    return b;
}

quint32 ip_from_reversed(const QByteArray &four)
{
    quint32 ip = 0;
    for (int i = 3; i >= 0; --i)
        ip = (ip << 8) | quint8(four[i]);
    return ip;
}

QString ip_text(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ip >> 24)
        .arg((ip >> 16) & 0xFF)
        .arg((ip >> 8) & 0xFF)
        .arg(ip & 0xFF);
}

bool parse_ip(const QString &text, quint32 *ip)
{
    const QStringList parts = text.split('.');
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString &p : parts) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (QChar c : p)
            if (!c.isDigit())
                return false;
        const uint octet = p.toUInt();
        if (octet > 255)
            return false;
        value = (value << 8) | octet;
    }
    *ip = value;
    return true;
}

QByteArray search_reply(const ModuleConfig &m)
{
    QByteArray r;
    r.append(char(header)).append(char(33)).append(char(0x01));
    r.append(2, '\0');
    r.append(ip_bytes(m.reply_ip ? m.reply_ip : m.ip));
    r.append(m.mac);
    r.append(4, '\0');
    r.append(m.name_field);
    return sealed(r);
}

QByteArray login_reply(const ModuleConfig &m)
{
    // Laid out like the settings block of the settings frame, from its mode byte on.
    // The length byte cannot hold 257; a module puts 0 there. No password is echoed.
    QByteArray r;
    r.append(char(header)).append(char(0)).append(char(0x03));
    r.append(char(m.dhcp ? 0x40 : m.static_code));
    r.append(QByteArray::fromHex("2019500002"));
    r.append(ip_bytes_reversed(m.ip));
    r.append(ip_bytes_reversed(m.gateway));
    r.append(ip_bytes_reversed(m.mask));
    r.append(m.name_field);
    r.append(text_field(m.user, 6));
    r.append(6, '\0');
    r.append(QByteArray::fromHex("02010000"));
    r.append(m.mac);
    r.append(QByteArray::fromHex("100e000001000000"));
    r.append(259 - r.size(), '\0');
    return sealed(r);
}

QByteArray refusal_reply()
{
    return sealed(QByteArray::fromHex("ff0103"));
}

Authentication frame_authentication(const QByteArray &frame)
{
    return {frame.mid(3, 6), frame.mid(9, 6), frame.mid(15, 6)};
}

bool authenticates(const ModuleConfig &m, const Authentication &a)
{
    return a.mac == m.mac && a.user_field == text_field(m.user, 6) &&
           a.pass_field == text_field(m.pass, 6);
}

SettingsRequest parse_settings(const QByteArray &f)
{
    SettingsRequest s;
    s.dhcp = quint8(f[24]) == 0x00;
    s.ip = ip_from_reversed(f.mid(30, 4));
    s.gateway = ip_from_reversed(f.mid(34, 4));
    s.mask = ip_from_reversed(f.mid(38, 4));
    s.name_field = f.mid(42, 16);
    s.user = field_text(f.mid(58, 6));
    s.pass = field_text(f.mid(64, 6));
    return s;
}

ModuleConfig with_settings(const ModuleConfig &m, const SettingsRequest &s)
{
    ModuleConfig n = m;
    n.dhcp = s.dhcp;
    if (!s.dhcp)
        n.ip = s.ip;
    else if (m.dhcp_ip)
        n.ip = m.dhcp_ip;
    n.gateway = s.gateway;
    n.mask = s.mask;
    n.name_field = s.name_field;
    n.user = s.user;
    n.pass = s.pass;
    return n;
}

bool apply_module_key(ModuleConfig *m, const QString &key, const QString &value, QString *error)
{
    if (key == "ip")
        return parse_address(key, value, &m->ip, error);
    if (key == "mask")
        return parse_address(key, value, &m->mask, error);
    if (key == "gw")
        return parse_address(key, value, &m->gateway, error);
    if (key == "dhcp_ip")
        return parse_address(key, value, &m->dhcp_ip, error);
    if (key == "reply_ip")
        return parse_address(key, value, &m->reply_ip, error);
    if (key == "user")
        return parse_credential(value, &m->user, error);
    if (key == "pass")
        return parse_credential(value, &m->pass, error);
    if (key == "mac") {
        if (parse_mac(value, &m->mac))
            return true;
        *error = QStringLiteral("bad mac: %1").arg(value);
        return false;
    }
    if (key == "name") {
        const QByteArray bytes = value.toUtf8();
        if (bytes.size() > 16) {
            *error = QStringLiteral("name longer than 16 bytes");
            return false;
        }
        m->name_field = text_field(bytes, 16);
        return true;
    }
    if (key == "name_hex") {
        const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
        if (value.size() != 32 || bytes.size() != 16 ||
            bytes.toHex() != value.toLower().toLatin1()) {
            *error = QStringLiteral("name_hex needs 32 hex digits");
            return false;
        }
        m->name_field = bytes;
        return true;
    }
    if (key == "mode") {
        if (value != "static" && value != "dhcp") {
            *error = QStringLiteral("mode is static or dhcp");
            return false;
        }
        m->dhcp = value == "dhcp";
        return true;
    }
    if (key == "hang") {
        bool ok = false;
        const int ms = value.toInt(&ok);
        if (!ok || ms < 0) {
            *error = QStringLiteral("bad hang: %1").arg(value);
            return false;
        }
        m->hang_ms = ms;
        return true;
    }
    if (key == "lan") {
        // Only the private test network's interfaces.
        if (!value.startsWith(QLatin1String("kmlan"))) {
            *error = QStringLiteral("lan must name a kmlan interface");
            return false;
        }
        m->lan = value;
        return true;
    }
    if (key == "static_code") {
        bool ok = false;
        const uint code = value.toUInt(&ok, 16);
        if (!ok || code > 0xFF) {
            *error = QStringLiteral("static_code is one hex byte");
            return false;
        }
        m->static_code = quint8(code);
        return true;
    }
    *error = QStringLiteral("unknown key: %1").arg(key);
    return false;
}

bool apply_module_description(ModuleConfig *m, const QString &description, QString *error)
{
    for (const QString &item : description.split(',', Qt::SkipEmptyParts)) {
        const int eq = item.indexOf('=');
        if (eq <= 0) {
            *error = QStringLiteral("expected key=value: %1").arg(item);
            return false;
        }
        if (!apply_module_key(m, item.left(eq), item.mid(eq + 1), error))
            return false;
    }
    return true;
}

ModuleConfig default_module(int index)
{
    ModuleConfig m;
    m.ip = (10u << 24) | (99u << 16) | quint32(20 + index);
    // The low three bytes count, so that the MACs of many modules stay distinct.
    const quint32 serial = quint32(index + 1);
    m.mac = QByteArray::fromHex("d8b04c000000");
    m.mac[3] = char(serial >> 16);
    m.mac[4] = char(serial >> 8);
    m.mac[5] = char(serial);
    m.name_field = text_field("USR-" + QByteArray(1, char('A' + index % 26)), 16);
    m.user = "admin";
    m.pass = "admin";
    m.mask = 0xFFFFFF00u;
    m.gateway = (10u << 24) | (99u << 16) | 1u;
    return m;
}

QString module_description_text(const ModuleConfig &m)
{
    QStringList items{
        "ip=" + ip_text(m.ip),
        "mac=" + mac_text(m.mac),
        "name=" + QString::fromUtf8(field_text(m.name_field)),
    };
    if (m.name_field != text_field(field_text(m.name_field), 16))
        items << "name_hex=" + QString::fromLatin1(m.name_field.toHex());
    items << "user=" + QString::fromUtf8(m.user) << "pass=" + QString::fromUtf8(m.pass)
          << QStringLiteral("mode=%1").arg(m.dhcp ? "dhcp" : "static") << "mask=" + ip_text(m.mask)
          << "gw=" + ip_text(m.gateway) << QStringLiteral("hang=%1").arg(m.hang_ms);
    if (m.dhcp_ip)
        items << "dhcp_ip=" + ip_text(m.dhcp_ip);
    if (m.reply_ip)
        items << "reply_ip=" + ip_text(m.reply_ip);
    if (m.static_code != 0x80)
        items << QStringLiteral("static_code=%1").arg(m.static_code, 2, 16, QChar('0'));
    if (m.lan != ModuleConfig().lan)
        items << "lan=" + m.lan;
    return items.join(',');
}

bool bulk_modules(const QString &description, std::vector<ModuleConfig> *modules, QString *error)
{
    const int comma = description.indexOf(',');
    bool ok = false;
    const int count = description.left(comma).toInt(&ok);
    if (!ok || count < 1 || count > 65000) {
        *error = QStringLiteral("a module count 1..65000 comes first");
        return false;
    }
    ModuleConfig first;
    first.ip = (10u << 24) | (99u << 16) | (16u << 8) | 1u;
    first.mac = QByteArray::fromHex("d8b04c100000");
    first.user = "admin";
    first.pass = "admin";
    first.mask = 0xFFFF0000u;
    first.gateway = (10u << 24) | (99u << 16) | 1u;
    first.name_field = text_field("BULK", 16);
    if (comma >= 0 && !apply_module_description(&first, description.mid(comma + 1), error))
        return false;
    const QByteArray prefix = field_text(first.name_field);
    // Host numbers .0 and .255 are skipped; the last address must not leave the /16.
    quint32 ip = first.ip;
    quint64 mac = first.mac.toHex().toULongLong(nullptr, 16);
    for (int n = 1; n <= count; ++n, ++ip, ++mac) {
        while ((ip & 0xFF) == 0 || (ip & 0xFF) == 0xFF)
            ++ip;
        if ((ip >> 16) != (first.ip >> 16) || mac > 0xFFFFFFFFFFFFull) {
            *error =
                QStringLiteral("%1 modules do not fit from %2").arg(count).arg(ip_text(first.ip));
            return false;
        }
        ModuleConfig m = first;
        m.ip = ip;
        m.mac = QByteArray::fromHex(QByteArray::number(mac, 16).rightJustified(12, '0'));
        const QByteArray name = prefix + '-' + QByteArray::number(n);
        if (name.size() > 16) {
            *error = QStringLiteral("name %1 longer than 16 bytes").arg(QString::fromUtf8(name));
            return false;
        }
        m.name_field = text_field(name, 16);
        modules->push_back(m);
    }
    return true;
}

} // namespace usr_sim
