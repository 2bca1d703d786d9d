#pragma once

// Simulated serial-to-Ethernet modules: each answers the UDP configuration protocol on
// port 1901 (a search at port 4242 of the searcher, whatever port it came from; the other
// frames at the port they came from) and relays the simulated device's serial line on its own
// address, port 23.
//
// Module description (one per --usr option): comma-separated key=value items, all optional.
//   ip=10.99.0.20          address (default 10.99.0.<20+n>); added to `kmlan` as /32
//   mac=d8:b0:4c:00:00:01  (default d8:b0:4c followed by n+1 in three bytes; ':' or '-' or
//                          none between bytes)
//   name=USR-A             device name, at most 16 UTF-8 bytes (default USR-<letter>)
//   name_hex=<32 digits>   the 16-byte name field exactly (bytes after a zero survive)
//   user=admin pass=admin  credentials, at most 6 bytes each
//   mode=static|dhcp       (default static)
//   mask=255.255.255.0 gw=10.99.0.1
//   dhcp_ip=A              address taken when switched to DHCP (default: keep the address)
//   reply_ip=A             address written into the search reply (default: the real one)
//   static_code=80         login reply byte 3 for a static module, hex (DHCP gives 40)
//   hang=1500              ms of silence after a commit before answering at the new address
//   lan=kmlan              the LAN interface the module is on (kmlan, kmlan2, ...); frames that
//                          arrive on another LAN interface do not reach it. Fixed at start.
// n is the module's index, 0-based, in the order of the --usr options, then the bulk modules.
//
// Bulk modules (--usr-bulk "<count>[,key=value...]"): count modules on consecutive addresses
// and MACs (default from 10.99.16.1 and d8:b0:4c:10:00:00), named <name>-1, <name>-2, ...
// (default BULK), made local with one route per address block instead of an address and
// sockets each; they answer searches and logins from the shared listener and relay port 23
// through one socket bound to every address. Settings and commit frames that name them are
// recorded as read-only, and their address cannot be set.
//
// By default every module relays port 23 to the one simulated device. With devices of their own
// (set_module_device_input, before start) each module, bulk ones too, relays to the device of its
// index instead, and that device's output goes back to whoever last wrote to that module's port 23.
//
// Control lines, one reply line each: "ok", "ok <payload>" or "err <reason>".
//   usr list                  ok <module>;<module>...  in index order: each its description
//                             plus state=up|restarting|broken and fault=...
//   usr frames                ok <hex>:<verdict> <hex>:<verdict> ...  every datagram received
//                             on port 1901 since the last clear, in order, hex lowercase
//   usr frames lan            the same as <hex>:<verdict>:<lan>, lan the LAN interface the
//                             frame arrived on, or "-" (shared namespace: reaches every LAN)
//   usr clear                 forget the recorded frames
//   usr reset                 every module back to its description, faults off, frames cleared
//   usr set <n> <key> <value> change a description item now (ip moves the module at once)
//   usr fault <n> none|silent|badlen|slowlogin <ms>|flood-badlen|repeat|ignore-writes|
//                 stale-name <ms>|conflict
//       silent: no configuration frame is answered or acted on (the relay keeps working);
//       badlen: search reply 37 bytes, login reply 261, refusal 5;
//       slowlogin: login replies (both kinds) sent <ms> late;
//       flood-badlen: a 37-byte datagram every 100 ms to port 4242 of the last searcher;
//       repeat: every search reply sent twice;
//       ignore-writes: settings and commit frames are not acted on (verdict ignored), while
//       searches and logins are answered;
//       stale-name: after a restart that changes the name, the old name is reported for <ms>;
//       conflict: every search reply is preceded by another one from the same address, with
//       the MAC's fourth byte flipped in its top bit and the name CONFLICT (an address conflict).
//
// Verdicts: ok; malformed: bad-length, bad-header, bad-checksum, bad-command, bad-fixed
// (settings frame fixed bytes, mode byte or repeated MAC); well formed but not acted on:
// unknown-mac, other-lan (the module is on another LAN), read-only (a bulk module), refused
// (credentials), ignored (module silent or restarting), bad-address (settings naming an
// address that is in use or unusable). Only "ok" frames are answered,
// besides the 4-byte refusal of a login with wrong credentials. An accepted settings frame
// takes effect at the next commit; a commit restarts the module (silent for `hang` ms) even
// without one. A module switched to DHCP moves to its dhcp_ip, if it has one.
//
// start() refuses to run unless every module's LAN interface exists: addresses are added to
// it, so it must be the private test network. Frames this machine itself sends out of a LAN
// interface (a program in the same namespace searching on every interface) are not LAN
// traffic: they are neither answered nor recorded.

#include "usr/usr_wire.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;

class UsrModules : public QObject
{
public:
    explicit UsrModules(QObject *parent = nullptr);
    ~UsrModules() override;

    bool start(const QStringList &descriptions, QString *error);
    bool start(const QStringList &descriptions, const QStringList &bulk_descriptions,
               QString *error);
    void set_device_input(std::function<void(const QByteArray &)> f);
    void device_output(const QByteArray &chunk);
    // Devices of their own: what module n's port 23 receives goes to f(n, bytes), and
    // module_device_output(n, ...) answers from module n's port 23.
    void set_module_device_input(std::function<void(int, const QByteArray &)> f);
    void module_device_output(int module, const QByteArray &chunk);
    // The modules that relay port 23: all of them, the --usr ones first, then the bulk ones.
    int relaying_count() const;
    QByteArray control(const QByteArray &line);

private:
    struct Module;
    struct Frame
    {
        QByteArray hex, verdict;
        QString lan;
    };
    struct Bulk_range
    {
        quint32 first, last;
        QString lan;
    };

    void on_listener_readyRead();
    void on_bulk_relay_readyRead();
    void relay_in(Module &m, const QNetworkDatagram &d);
    void relay_out(const Module &m, const QByteArray &chunk, const QHostAddress &to, quint16 port);
    void read_config_socket(QUdpSocket *socket);
    void handle_frame(const QByteArray &datagram, const QHostAddress &from, quint16 port,
                      const QString &lan);
    QByteArray handle_valid_frame(usr_sim::FrameKind kind, const QByteArray &frame,
                                  const QHostAddress &from, quint16 port, const QString &lan);
    static bool reaches(const Module &m, const QString &lan);
    void send_search_replies(const QHostAddress &to, quint16 port, const QString &lan);
    void reply_from(Module &m, const QByteArray &data, const QHostAddress &to, quint16 port);
    bool unique_addresses(QString *error) const;
    void send_login_reply(Module &m, QByteArray reply, const QHostAddress &to, quint16 port);
    void restart(Module &m);
    void finish_restart(Module &m);
    bool bring_up(Module &m, QString *error);
    void take_down(Module &m);
    bool move_address(quint32 from, quint32 to, const QString &lan, QString *error);
    bool address_usable(quint32 ip, const Module *own) const;
    void flood(Module &m);
    Module *module_by_mac(const QByteArray &mac);
    QByteArray control_set(const QByteArray &line);
    QByteArray control_fault(const QStringList &words);
    QByteArray control_reset();
    QByteArray list_text() const;

    std::vector<std::unique_ptr<Module>> modules;
    QUdpSocket *listener = nullptr;
    QUdpSocket *bulk_relay = nullptr;
    QHash<quint32, Module *> bulk_by_ip;
    QHash<QByteArray, Module *> by_mac; // rebuilt when a lookup misses
    std::vector<Frame> frames;
    std::vector<Bulk_range> bulk_ranges;
    std::function<void(const QByteArray &)> device_input;
    std::function<void(int, const QByteArray &)> module_device_input;
    Module *relay_module = nullptr;
    QHostAddress relay_peer;
    quint16 relay_peer_port = 0;
    QHostAddress last_searcher{QStringLiteral("10.99.0.1")};
};
