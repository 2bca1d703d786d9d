#pragma once

// Frames and replies of the module configuration protocol: pure byte work, no sockets.
// Malformed input throws std::invalid_argument (texts to encode) or std::out_of_range
// (replies too short for a field); the protocol operations catch these and report them.

#include "usr/ip_allocation.h"

#include <QByteArray>
#include <QString>

namespace usr {

constexpr quint16 config_port = 1901;       // every frame goes to 255.255.255.255 here
constexpr quint16 search_reply_port = 4242; // the search is sent from and answered to here

constexpr int search_reply_size = 36;
constexpr int login_refused_size = 4;
constexpr int login_accepted_size = 260;

constexpr int username_width = 6;
constexpr int password_width = 6;
constexpr int name_width = 16;
constexpr int mac_width = 6;

// Offsets of the reversed-order addresses in the login reply.
constexpr int login_reply_ip_offset = 9;
constexpr int login_reply_gateway_offset = 13;
constexpr int login_reply_subnet_mask_offset = 17;

// Lowercase hex, two digits per byte.
QString to_hex(const QByteArray &bytes);
// Strict inverse of to_hex (either case): odd lengths and non-hex digits throw.
QByteArray from_hex(const QString &hex);

// Header 0xFF, length, command, data, checksum over length, command and data.
QByteArray frame(quint8 command, const QByteArray &data);

// UTF-8 followed by zero bytes up to width; a text that does not fit or holds a zero byte
// throws.
QByteArray text_field(const QString &text, int width);

// Four decimal parts 0..255, stored reversed (last octet first) as the module expects in
// login replies and settings frames.
QByteArray address_field(const QString &dotted);
QString dotted_from_reading_order(const QByteArray &four);
QString dotted_from_reversed(const QByteArray &four);

QByteArray search_frame();
QByteArray login_frame(const QByteArray &mac, const QString &username, const QString &password);
QByteArray commit_frame(const QByteArray &mac, const QString &username, const QString &password);

struct Settings_frame_fields
{
    QByteArray mac;
    QString username;
    QString password;
    Ip_allocation ip_allocation = Ip_allocation::dhcp;
    QString ip;
    QString gateway;
    QString subnet_mask;
    QByteArray name_field; // exactly name_width bytes, sent unchanged
    QString new_username;
    QString new_password;
};

QByteArray settings_frame(const Settings_frame_fields &fields);

// Fields of a search reply; the IP stands in reading order there.
QString search_reply_ip(const QByteArray &reply);
QByteArray search_reply_mac(const QByteArray &reply);
QByteArray search_reply_name_field(const QByteArray &reply);
// The name ends at the first zero byte, or after the whole field.
QString decode_name(const QByteArray &name_field);

// DHCP when byte 3 is 0x40, static for any other value.
Ip_allocation ip_allocation_from_login_reply(const QByteArray &reply);
QString address_from_login_reply(const QByteArray &reply, int offset);

} // namespace usr
