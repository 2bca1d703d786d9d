#include "usr/usr_modules.h"

#include "usr/usr_lan.h"
#include "usr/usr_wire.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

using namespace usr_sim;

namespace {

constexpr quint16 config_port = 1901;
constexpr quint16 relay_port = 23;
constexpr quint16 searcher_port = 4242;
constexpr int flood_interval_ms = 100;

const auto share = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

void send(QUdpSocket *socket, const QByteArray &data, const QHostAddress &to, quint16 port)
{
    if (socket->writeDatagram(data, to, port) != data.size())
        qWarning("usr: sending %lld bytes to %s:%u failed: %s", qlonglong(data.size()),
                 qPrintable(to.toString()), port, qPrintable(socket->errorString()));
}

void close_later(QUdpSocket *&socket)
{
    if (!socket)
        return;
    socket->disconnect();
    socket->close();
    // Not deleted at once: this may run inside the socket's own readyRead.
    socket->deleteLater();
    socket = nullptr;
}

} // namespace

struct UsrModules::Module
{
    enum class State { up, restarting, broken };
    enum class Fault {
        none,
        silent,
        badlen,
        slowlogin,
        flood_badlen,
        repeat,
        ignore_writes,
        stale_name,
        conflict
    };

    int index = 0;
    bool bulk = false;    // one of many: no sockets, answers from the shared listener
    ModuleConfig initial; // as described on the command line; `usr reset` returns here
    ModuleConfig config;  // what the module runs with now
    ModuleConfig next;    // what it comes back with after a restart
    bool has_pending = false;
    SettingsRequest pending; // accepted settings frame, applied by the commit
    State state = State::broken;
    Fault fault = Fault::none;
    int slow_login_ms = 0;
    int stale_name_ms = 0; // stale-name: the old name is reported this long after a restart
    quint32 held_ip = 0;   // address this module has put on the LAN interface
    QUdpSocket *config_socket = nullptr;
    QUdpSocket *relay_socket = nullptr;
    // The last writer to this module's port 23, where a device of its own answers.
    QHostAddress relay_peer;
    quint16 relay_peer_port = 0;
    QTimer restart_timer;
    QTimer flood_timer;
    quint64 generation = 0; // bumped to drop late replies queued before a restart or reset
};

UsrModules::UsrModules(QObject *parent) : QObject(parent) {}

UsrModules::~UsrModules()
{
    QString ignored;
    for (auto &m : modules) {
        take_down(*m);
        if (m->held_ip)
            move_address(m->held_ip, 0, m->config.lan, &ignored);
    }
    for (const Bulk_range &range : bulk_ranges)
        remove_local_range(range.first, range.last, range.lan);
}

bool UsrModules::start(const QStringList &descriptions, QString *error)
{
    return start(descriptions, {}, error);
}

bool UsrModules::start(const QStringList &descriptions, const QStringList &bulk_descriptions,
                       QString *error)
{
    if (descriptions.isEmpty() && bulk_descriptions.isEmpty())
        return true;
    std::vector<ModuleConfig> configs;
    for (int i = 0; i < descriptions.size(); ++i) {
        ModuleConfig config = default_module(i);
        QString why;
        if (!apply_module_description(&config, descriptions[i], &why)) {
            *error = QStringLiteral("--usr %1: %2").arg(descriptions[i], why);
            return false;
        }
        configs.push_back(config);
    }
    const size_t regular = configs.size();
    for (const QString &description : bulk_descriptions) {
        const size_t before = configs.size();
        QString why;
        if (!bulk_modules(description, &configs, &why)) {
            *error = QStringLiteral("--usr-bulk %1: %2").arg(description, why);
            return false;
        }
        bulk_ranges.push_back({configs[before].ip, configs.back().ip, configs[before].lan});
    }

    for (size_t i = 0; i < configs.size(); ++i) {
        auto m = std::make_unique<Module>();
        m->index = int(i);
        m->bulk = i >= regular;
        m->config = configs[i];
        if (!lan_present(m->config.lan)) {
            *error = QStringLiteral("no interface %1: simulated modules run only inside the test "
                                    "network namespace")
                         .arg(m->config.lan);
            return false;
        }
        m->initial = m->config;
        Module *raw = m.get();
        m->restart_timer.setSingleShot(true);
        connect(&m->restart_timer, &QTimer::timeout, this, [this, raw] { finish_restart(*raw); });
        m->flood_timer.setInterval(flood_interval_ms);
        connect(&m->flood_timer, &QTimer::timeout, this, [this, raw] { flood(*raw); });
        modules.push_back(std::move(m));
    }
    if (!unique_addresses(error))
        return false;

    listener = new QUdpSocket(this);
    if (!listener->bind(QHostAddress::AnyIPv4, config_port, share)) {
        *error =
            QStringLiteral("binding port %1: %2").arg(config_port).arg(listener->errorString());
        return false;
    }
    connect(listener, &QUdpSocket::readyRead, this, &UsrModules::on_listener_readyRead);
    if (!bulk_ranges.empty()) {
        // The bulk modules' port 23: one socket for all of them, told apart by the address
        // each datagram was sent to.
        bulk_relay = new QUdpSocket(this);
        if (!bulk_relay->bind(QHostAddress::AnyIPv4, relay_port, share)) {
            *error = QStringLiteral("binding port %1: %2")
                         .arg(relay_port)
                         .arg(bulk_relay->errorString());
            return false;
        }
        // A thousand devices' commands arrive in bursts on this one socket; the kernel caps the
        // queue at net.core.rmem_max.
        bulk_relay->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
        connect(bulk_relay, &QUdpSocket::readyRead, this, &UsrModules::on_bulk_relay_readyRead);
        for (auto &m : modules)
            if (m->bulk)
                bulk_by_ip.insert(m->config.ip, m.get());
    }

    for (const Bulk_range &range : bulk_ranges) {
        if (!add_local_range(range.first, range.last, range.lan, error))
            return false;
        qInfo("usr: modules %s to %s", qPrintable(ip_text(range.first)),
              qPrintable(ip_text(range.last)));
    }
    for (auto &m : modules) {
        if (!m->bulk && !address_usable(m->config.ip, m.get())) {
            *error = QStringLiteral("module %1: address %2 is in use or unusable")
                         .arg(m->index)
                         .arg(ip_text(m->config.ip));
            return false;
        }
        if (!bring_up(*m, error))
            return false;
        if (!m->bulk)
            qInfo("usr: module %d at %s", m->index, qPrintable(ip_text(m->config.ip)));
    }
    return true;
}

bool UsrModules::unique_addresses(QString *error) const
{
    QSet<quint32> ips;
    QSet<QByteArray> macs;
    for (const auto &m : modules) {
        if (ips.contains(m->config.ip) || macs.contains(m->config.mac)) {
            *error = QStringLiteral("module %1: address or MAC used twice").arg(m->index);
            return false;
        }
        ips.insert(m->config.ip);
        macs.insert(m->config.mac);
    }
    const QList<QHostAddress> local = QNetworkInterface::allAddresses();
    for (const Bulk_range &range : bulk_ranges) {
        for (const QHostAddress &address : local) {
            const quint32 ip = address.toIPv4Address();
            if (ip >= range.first && ip <= range.last) {
                *error = QStringLiteral("the range %1 to %2 holds the local address %3")
                             .arg(ip_text(range.first), ip_text(range.last), ip_text(ip));
                return false;
            }
        }
    }
    return true;
}

void UsrModules::set_device_input(std::function<void(const QByteArray &)> f)
{
    device_input = std::move(f);
}

void UsrModules::device_output(const QByteArray &chunk)
{
    if (relay_module)
        relay_out(*relay_module, chunk, relay_peer, relay_peer_port);
}

void UsrModules::set_module_device_input(std::function<void(int, const QByteArray &)> f)
{
    module_device_input = std::move(f);
}

void UsrModules::module_device_output(int module, const QByteArray &chunk)
{
    if (module < 0 || module >= int(modules.size()))
        return;
    const Module &m = *modules[module];
    relay_out(m, chunk, m.relay_peer, m.relay_peer_port);
}

int UsrModules::relaying_count() const
{
    return int(modules.size());
}

void UsrModules::on_listener_readyRead()
{
    read_config_socket(listener);
}

void UsrModules::read_config_socket(QUdpSocket *socket)
{
    // Drained first: handling a commit may close this very socket.
    std::vector<QNetworkDatagram> pending;
    while (socket->hasPendingDatagrams())
        pending.push_back(socket->receiveDatagram());
    for (const auto &d : pending) {
        if (!d.isValid())
            continue;
        bool self_sent = false;
        const QString lan = arrival_lan(d, &self_sent);
        if (!self_sent)
            handle_frame(d.data(), d.senderAddress(), quint16(d.senderPort()), lan);
    }
}

void UsrModules::handle_frame(const QByteArray &datagram, const QHostAddress &from, quint16 port,
                              const QString &lan)
{
    const FrameCheck check = check_frame(datagram);
    QByteArray verdict = check.verdict;
    if (check.kind != FrameKind::invalid)
        verdict = handle_valid_frame(check.kind, datagram, from, port, lan);
    frames.push_back({datagram.toHex(), verdict, lan});
}

bool UsrModules::reaches(const Module &m, const QString &lan)
{
    return lan.isEmpty() || m.config.lan == lan;
}

QByteArray UsrModules::handle_valid_frame(FrameKind kind, const QByteArray &frame,
                                          const QHostAddress &from, quint16 port,
                                          const QString &lan)
{
    if (kind == FrameKind::search) {
        // Answered at the searcher's port 4242, whatever port the search came from.
        last_searcher = from;
        send_search_replies(from, searcher_port, lan);
        return "ok";
    }
    const Authentication auth = frame_authentication(frame);
    Module *m = module_by_mac(auth.mac);
    if (!m)
        return "unknown-mac";
    if (!reaches(*m, lan))
        return "other-lan";
    if (m->bulk && kind != FrameKind::login)
        return "read-only";
    if (m->state != Module::State::up || m->fault == Module::Fault::silent)
        return "ignored";
    if (!authenticates(m->config, auth)) {
        if (kind == FrameKind::login)
            send_login_reply(*m, refusal_reply(), from, port);
        return "refused";
    }
    if (m->fault == Module::Fault::ignore_writes &&
        (kind == FrameKind::settings || kind == FrameKind::commit))
        return "ignored";
    switch (kind) {
    case FrameKind::login:
        send_login_reply(*m, login_reply(m->config), from, port);
        return "ok";
    case FrameKind::settings: {
        const SettingsRequest request = parse_settings(frame);
        const ModuleConfig after = with_settings(m->config, request);
        if (after.ip != m->config.ip && !address_usable(after.ip, m))
            return "bad-address";
        m->pending = request;
        m->has_pending = true;
        return "ok";
    }
    case FrameKind::commit:
        restart(*m);
        return "ok";
    default:
        return "bad-command";
    }
}

void UsrModules::send_search_replies(const QHostAddress &to, quint16 port, const QString &lan)
{
    for (auto &m : modules) {
        if (m->state != Module::State::up || m->fault == Module::Fault::silent || !reaches(*m, lan))
            continue;
        QByteArray reply = search_reply(m->config);
        if (m->fault == Module::Fault::badlen)
            reply.append('\0');
        if (m->fault == Module::Fault::conflict) {
            // Another device on the same address answers first, with a MAC and name of its own.
            ModuleConfig other = m->config;
            other.mac[3] = char(other.mac[3] ^ 0x80);
            other.name_field = text_field("CONFLICT", 16);
            reply_from(*m, search_reply(other), to, port);
        }
        reply_from(*m, reply, to, port);
        if (m->fault == Module::Fault::repeat)
            reply_from(*m, reply, to, port);
    }
}

void UsrModules::reply_from(Module &m, const QByteArray &data, const QHostAddress &to, quint16 port)
{
    if (m.config_socket) {
        send(m.config_socket, data, to, port);
        return;
    }
    if (m.bulk && listener &&
        !send_from(int(listener->socketDescriptor()), m.config.ip, data, to, port))
        qWarning("usr: sending %lld bytes from %s to %s:%u failed", qlonglong(data.size()),
                 qPrintable(ip_text(m.config.ip)), qPrintable(to.toString()), port);
}

void UsrModules::send_login_reply(Module &m, QByteArray reply, const QHostAddress &to, quint16 port)
{
    if (m.fault == Module::Fault::badlen)
        reply.append('\0');
    if (m.fault != Module::Fault::slowlogin) {
        reply_from(m, reply, to, port);
        return;
    }
    const quint64 generation = m.generation;
    Module *raw = &m;
    QTimer::singleShot(m.slow_login_ms, this, [this, raw, generation, reply, to, port] {
        if (raw->generation == generation && raw->state == Module::State::up)
            reply_from(*raw, reply, to, port);
    });
}

void UsrModules::restart(Module &m)
{
    m.next = m.has_pending ? with_settings(m.config, m.pending) : m.config;
    m.has_pending = false;
    take_down(m);
    m.state = Module::State::restarting;
    m.restart_timer.start(m.next.hang_ms);
}

void UsrModules::finish_restart(Module &m)
{
    const QByteArray old_name = m.config.name_field;
    m.config = m.next;
    if (m.fault == Module::Fault::stale_name && old_name != m.next.name_field) {
        m.config.name_field = old_name;
        Module *raw = &m;
        const quint64 generation = m.generation;
        QTimer::singleShot(m.stale_name_ms, this, [raw, generation, name = m.next.name_field] {
            if (raw->generation == generation)
                raw->config.name_field = name;
        });
    }
    QString error;
    if (!bring_up(m, &error))
        qWarning("usr: module %d did not come back: %s", m.index, qPrintable(error));
}

bool UsrModules::bring_up(Module &m, QString *error)
{
    if (m.bulk) {
        // Its address is part of a local range; the listener answers for it.
        m.state = Module::State::up;
        return true;
    }
    m.state = Module::State::broken;
    if (!move_address(m.held_ip, m.config.ip, m.config.lan, error))
        return false;
    m.held_ip = m.config.ip;
    const QHostAddress address(m.config.ip);
    m.config_socket = new QUdpSocket(this);
    m.relay_socket = new QUdpSocket(this);
    if (!m.config_socket->bind(address, config_port, share) ||
        !m.relay_socket->bind(address, relay_port, share)) {
        *error = QStringLiteral("module %1: binding %2: %3 / %4")
                     .arg(m.index)
                     .arg(address.toString(), m.config_socket->errorString(),
                          m.relay_socket->errorString());
        take_down(m);
        m.state = Module::State::broken;
        return false;
    }
    QUdpSocket *config_socket = m.config_socket;
    connect(config_socket, &QUdpSocket::readyRead, this,
            [this, config_socket] { read_config_socket(config_socket); });
    Module *raw = &m;
    connect(m.relay_socket, &QUdpSocket::readyRead, this, [this, raw] {
        while (raw->relay_socket && raw->relay_socket->hasPendingDatagrams()) {
            const QNetworkDatagram d = raw->relay_socket->receiveDatagram();
            if (d.isValid())
                relay_in(*raw, d);
        }
    });
    m.state = Module::State::up;
    return true;
}

void UsrModules::relay_in(Module &m, const QNetworkDatagram &d)
{
    m.relay_peer = d.senderAddress();
    m.relay_peer_port = quint16(d.senderPort());
    if (module_device_input) {
        module_device_input(m.index, d.data());
        return;
    }
    relay_module = &m;
    relay_peer = d.senderAddress();
    relay_peer_port = quint16(d.senderPort());
    if (device_input)
        device_input(d.data());
}

void UsrModules::on_bulk_relay_readyRead()
{
    while (bulk_relay && bulk_relay->hasPendingDatagrams()) {
        const QNetworkDatagram d = bulk_relay->receiveDatagram();
        if (!d.isValid())
            continue;
        const auto found = bulk_by_ip.constFind(d.destinationAddress().toIPv4Address());
        if (found != bulk_by_ip.constEnd() && (*found)->state == Module::State::up)
            relay_in(**found, d);
    }
}

void UsrModules::relay_out(const Module &m, const QByteArray &chunk, const QHostAddress &to,
                           quint16 port)
{
    if (chunk.isEmpty() || port == 0)
        return;
    if (m.relay_socket) {
        send(m.relay_socket, chunk, to, port);
        return;
    }
    if (m.bulk && bulk_relay &&
        !send_from(int(bulk_relay->socketDescriptor()), m.config.ip, chunk, to, port))
        qWarning("usr: relaying %lld bytes from %s to %s:%u failed", qlonglong(chunk.size()),
                 qPrintable(ip_text(m.config.ip)), qPrintable(to.toString()), port);
}

void UsrModules::take_down(Module &m)
{
    ++m.generation;
    close_later(m.config_socket);
    close_later(m.relay_socket);
    if (relay_module == &m)
        relay_module = nullptr;
}

bool UsrModules::move_address(quint32 from, quint32 to, const QString &lan, QString *error)
{
    if (from == to)
        return true;
    // Checked before every change, so nothing but the private test network is touched.
    if (!lan_present(lan)) {
        *error = QStringLiteral("interface %1 is gone").arg(lan);
        return false;
    }
    if (to && !run_ip({"addr", "add", ip_text(to) + "/32", "dev", lan}, error))
        return false;
    if (from && !run_ip({"addr", "del", ip_text(from) + "/32", "dev", lan}, error))
        return false;
    return true;
}

bool UsrModules::address_usable(quint32 ip, const Module *own) const
{
    const quint32 first = ip >> 24;
    if (ip == 0 || first == 127 || first >= 224)
        return false;
    for (const auto &m : modules) {
        if (m.get() == own)
            continue;
        if (m->held_ip == ip || m->config.ip == ip ||
            (m->state == Module::State::restarting && m->next.ip == ip))
            return false;
    }
    if (own && own->held_ip == ip)
        return true;
    const QHostAddress address(ip);
    for (const QHostAddress &local : QNetworkInterface::allAddresses())
        if (local == address)
            return false;
    return true;
}

void UsrModules::flood(Module &m)
{
    if (!m.config_socket)
        return;
    QByteArray junk = search_reply(m.config);
    junk.append('\0');
    send(m.config_socket, junk, last_searcher, searcher_port);
}

UsrModules::Module *UsrModules::module_by_mac(const QByteArray &mac)
{
    // Ten thousand modules each get every login frame: a lookup, checked against the
    // module's MAC now, since control requests may change it.
    const auto found = by_mac.constFind(mac);
    if (found != by_mac.constEnd() && (*found)->config.mac == mac)
        return *found;
    by_mac.clear();
    Module *match = nullptr;
    for (auto &m : modules) {
        by_mac.insert(m->config.mac, m.get());
        if (m->config.mac == mac)
            match = m.get();
    }
    return match;
}

QByteArray UsrModules::control(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words[0] != "usr")
        return "err expected: usr list|frames|clear|reset|set|fault";
    const QString &command = words[1];
    if (command == "list" && words.size() == 2)
        return "ok " + list_text();
    if (command == "frames" && (words.size() == 2 || (words.size() == 3 && words[2] == "lan"))) {
        const bool with_lan = words.size() == 3;
        QByteArrayList items;
        for (const Frame &f : frames) {
            QByteArray item = f.hex + ':' + f.verdict;
            if (with_lan)
                item += ':' + (f.lan.isEmpty() ? QByteArray("-") : f.lan.toUtf8());
            items << item;
        }
        return items.isEmpty() ? QByteArray("ok") : "ok " + items.join(' ');
    }
    if (command == "clear" && words.size() == 2) {
        frames.clear();
        return "ok";
    }
    if (command == "reset" && words.size() == 2)
        return control_reset();
    if (command == "set")
        return control_set(text.toUtf8());
    if (command == "fault")
        return control_fault(words);
    return "err unknown usr command: " + text.toUtf8();
}

QByteArray UsrModules::control_set(const QByteArray &line)
{
    // The value is the rest of the line, so a name may contain blanks.
    static const QRegularExpression form(
        QStringLiteral(R"(^usr\s+set\s+(\d+)\s+(\S+)(?:\s(.*))?$)"));
    const auto match = form.match(QString::fromUtf8(line));
    if (!match.hasMatch())
        return "err usage: usr set <n> <key> <value>";
    const int n = match.captured(1).toInt();
    if (n < 0 || n >= int(modules.size()))
        return "err no module " + match.captured(1).toUtf8();
    Module &m = *modules[n];
    const bool restarting = m.state == Module::State::restarting;
    ModuleConfig changed = restarting ? m.next : m.config;
    QString error;
    if (!apply_module_key(&changed, match.captured(2), match.captured(3), &error))
        return "err " + error.toUtf8();
    if (changed.lan != m.config.lan)
        return "err a module stays on its LAN";
    if (m.bulk && changed.ip != m.config.ip)
        return "err the address of a bulk module is fixed";
    const quint32 old_ip = restarting ? m.next.ip : m.config.ip;
    if (changed.ip != old_ip && !address_usable(changed.ip, &m))
        return "err address in use or unusable: " + ip_text(changed.ip).toUtf8();
    for (const auto &other : modules)
        if (other.get() != &m && other->config.mac == changed.mac)
            return "err MAC used by module " + QByteArray::number(other->index);
    if (restarting) {
        m.next = changed;
        return "ok";
    }
    if (changed.ip == m.config.ip && m.state == Module::State::up) {
        m.config = changed;
        return "ok";
    }
    take_down(m);
    m.config = changed;
    if (!bring_up(m, &error))
        return "err " + error.toUtf8();
    return "ok";
}

QByteArray UsrModules::control_fault(const QStringList &words)
{
    if (words.size() < 4)
        return "err usage: usr fault <n> "
               "none|silent|badlen|slowlogin <ms>|flood-badlen|repeat|ignore-writes|stale-name "
               "<ms>|conflict";
    bool ok = false;
    const int n = words[2].toInt(&ok);
    if (!ok || n < 0 || n >= int(modules.size()))
        return "err no module " + words[2].toUtf8();
    Module &m = *modules[n];
    const QString &name = words[3];
    Module::Fault fault;
    int slow_ms = 0;
    if (name == "none" && words.size() == 4) {
        fault = Module::Fault::none;
    } else if (name == "silent" && words.size() == 4) {
        fault = Module::Fault::silent;
    } else if (name == "badlen" && words.size() == 4) {
        fault = Module::Fault::badlen;
    } else if (name == "flood-badlen" && words.size() == 4) {
        fault = Module::Fault::flood_badlen;
    } else if (name == "repeat" && words.size() == 4) {
        fault = Module::Fault::repeat;
    } else if (name == "ignore-writes" && words.size() == 4) {
        fault = Module::Fault::ignore_writes;
    } else if (name == "conflict" && words.size() == 4) {
        fault = Module::Fault::conflict;
    } else if (name == "slowlogin" && words.size() == 5) {
        slow_ms = words[4].toInt(&ok);
        if (!ok || slow_ms < 0)
            return "err bad delay: " + words[4].toUtf8();
        fault = Module::Fault::slowlogin;
    } else if (name == "stale-name" && words.size() == 5) {
        slow_ms = words[4].toInt(&ok);
        if (!ok || slow_ms < 0)
            return "err bad delay: " + words[4].toUtf8();
        fault = Module::Fault::stale_name;
    } else {
        return "err unknown fault: " + words.mid(3).join(' ').toUtf8();
    }
    m.fault = fault;
    m.slow_login_ms = fault == Module::Fault::slowlogin ? slow_ms : 0;
    m.stale_name_ms = fault == Module::Fault::stale_name ? slow_ms : 0;
    if (fault == Module::Fault::flood_badlen)
        m.flood_timer.start();
    else
        m.flood_timer.stop();
    return "ok";
}

QByteArray UsrModules::control_reset()
{
    QString error;
    // Every address is released before any is taken again: a module may hold another's.
    for (auto &m : modules) {
        m->restart_timer.stop();
        m->flood_timer.stop();
        m->fault = Module::Fault::none;
        m->has_pending = false;
        take_down(*m);
        if (!move_address(m->held_ip, 0, m->config.lan, &error))
            return "err " + error.toUtf8();
        m->held_ip = 0;
        m->config = m->initial;
    }
    for (auto &m : modules)
        if (!bring_up(*m, &error))
            return "err " + error.toUtf8();
    frames.clear();
    return "ok";
}

QByteArray UsrModules::list_text() const
{
    QStringList items;
    for (const auto &m : modules) {
        QString fault;
        switch (m->fault) {
        case Module::Fault::none:
            fault = "none";
            break;
        case Module::Fault::silent:
            fault = "silent";
            break;
        case Module::Fault::badlen:
            fault = "badlen";
            break;
        case Module::Fault::slowlogin:
            fault = QStringLiteral("slowlogin:%1").arg(m->slow_login_ms);
            break;
        case Module::Fault::flood_badlen:
            fault = "flood-badlen";
            break;
        case Module::Fault::repeat:
            fault = "repeat";
            break;
        case Module::Fault::ignore_writes:
            fault = "ignore-writes";
            break;
        case Module::Fault::stale_name:
            fault = QStringLiteral("stale-name:%1").arg(m->stale_name_ms);
            break;
        case Module::Fault::conflict:
            fault = "conflict";
            break;
        }
        const char *state = m->state == Module::State::up           ? "up"
                            : m->state == Module::State::restarting ? "restarting"
                                                                    : "broken";
        items << QStringLiteral("%1,state=%2,fault=%3")
                     .arg(module_description_text(m->config), state, fault);
    }
    return items.join(';').toUtf8();
}
