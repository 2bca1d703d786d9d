#pragma once

// The simulated modules' side of the private test network: the LAN interfaces (kmlan,
// kmlan2, ...) that module addresses live on, which segment a datagram arrived on, address
// ranges the machine answers for without an address each, and sending from such an address.

#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QPair>
#include <QString>
#include <QStringList>

namespace usr_sim {

bool run_ip(const QStringList &args, QString *error);

bool is_lan_interface(const QString &name);
bool lan_present(const QString &name);

// The LAN interface a datagram arrived on, or empty when it came another way (in a namespace
// shared with the program, the program's frames arrive on its own interface). *self_sent is
// set for a datagram that this machine sent out of that LAN interface itself: no LAN hears
// its own side.
QString arrival_lan(const QNetworkDatagram &datagram, bool *self_sent);

// The fewest address blocks (base, prefix length) that cover first..last exactly.
QList<QPair<quint32, int>> covering_blocks(quint32 first, quint32 last);

// Makes every address of first..last local on `lan` (one route per block), so that replies
// can come from any of them without a socket or an address each.
bool add_local_range(quint32 first, quint32 last, const QString &lan, QString *error);
void remove_local_range(quint32 first, quint32 last, const QString &lan);

// One datagram from `fd` with `source` as its sender address (which must be local); waits
// briefly when the send buffer is full.
bool send_from(int fd, quint32 source, const QByteArray &data, const QHostAddress &to,
               quint16 port);

} // namespace usr_sim
