#pragma once

// Byte-level side of the simulated modules' configuration protocol: frame checks, the
// replies a module sends, and the text form of a module's settings.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace usr_sim {

// What a module knows about itself. Addresses are host-order IPv4 numbers.
struct ModuleConfig
{
    quint32 ip = 0;
    QByteArray mac;        // 6 bytes
    QByteArray name_field; // 16 bytes, exactly as the search reply carries it
    QByteArray user;       // at most 6 bytes
    QByteArray pass;       // at most 6 bytes
    bool dhcp = false;
    quint32 mask = 0;
    quint32 gateway = 0;
    quint32 dhcp_ip = 0;       // address taken when switched to DHCP; 0 keeps the current one
    quint32 reply_ip = 0;      // address written into the search reply; 0 means `ip`
    int hang_ms = 1500;        // silence after a commit
    quint8 static_code = 0x80; // login reply byte 3 for a static module (0x40 means DHCP)
    QString lan = QStringLiteral("kmlan"); // interface of the LAN segment the module is on

    bool operator==(const ModuleConfig &o) const;
};

enum class FrameKind { invalid, search, login, commit, settings };

struct FrameCheck
{
    FrameKind kind = FrameKind::invalid;
    QByteArray verdict; // "ok", or why the frame is malformed ("bad-checksum", ...)
};

// Layout, length and checksum of one received datagram; settings frames also have their
// fixed bytes, mode byte and repeated MAC checked.
FrameCheck check_frame(const QByteArray &datagram);

// Checksum over length, command and data of a frame whose last byte is the checksum slot.
quint8 frame_checksum(const QByteArray &frame);

QByteArray text_field(const QByteArray &text, int width); // zero-filled, never cut
QByteArray field_text(const QByteArray &field);           // up to the first zero byte

QByteArray ip_bytes(quint32 ip);          // reading order
QByteArray ip_bytes_reversed(quint32 ip); // last octet first
quint32 ip_from_reversed(const QByteArray &four);
QString ip_text(quint32 ip);
bool parse_ip(const QString &text, quint32 *ip); // strict dotted quad

QByteArray search_reply(const ModuleConfig &m); // 36 bytes
QByteArray login_reply(const ModuleConfig &m);  // 260 bytes
QByteArray refusal_reply();                     // 4 bytes

// Login, commit and settings frames share the MAC and the current credentials at 3..20.
struct Authentication
{
    QByteArray mac, user_field, pass_field;
};
Authentication frame_authentication(const QByteArray &frame);
bool authenticates(const ModuleConfig &m, const Authentication &a);

struct SettingsRequest
{
    bool dhcp = false;
    quint32 ip = 0, gateway = 0, mask = 0;
    QByteArray name_field, user, pass;
};
SettingsRequest parse_settings(const QByteArray &frame); // frame already checked
ModuleConfig with_settings(const ModuleConfig &m, const SettingsRequest &s);

// One "key=value" item of a module description onto `m`.
bool apply_module_key(ModuleConfig *m, const QString &key, const QString &value, QString *error);
// "key=value,key=value..." onto `m` (which holds the defaults).
bool apply_module_description(ModuleConfig *m, const QString &description, QString *error);
ModuleConfig default_module(int index);
QString module_description_text(const ModuleConfig &m);

// "<count>[,key=value...]": count modules numbered from the description's address and MAC
// upwards (one each), named "<name>-<n>" with n from 1 (name defaults to "BULK"). Addresses
// must stay within one /16 and not end in .0 or .255.
bool bulk_modules(const QString &description, std::vector<ModuleConfig> *modules, QString *error);

} // namespace usr_sim
