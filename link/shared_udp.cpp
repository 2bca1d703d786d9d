#include "link/shared_udp.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <QDir>
#include <sys/resource.h>
#elif defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

// Left for everything else the process opens: the log, the settings file, the search port.
constexpr int reserved_descriptors = 32;
// A burst of replies from a few hundred peers is kept whole; the kernel caps the request at
// its configured maximum.
constexpr int receive_buffer_bytes = 4 * 1024 * 1024;

} // namespace

int spare_file_descriptors()
{
#if defined(Q_OS_LINUX)
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    const qsizetype open = QDir(QStringLiteral("/proc/self/fd"))
                               .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                               .size();
    return std::max(0, int(limit.rlim_cur) - int(open));
#elif defined(Q_OS_UNIX)
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return std::max(0, int(limit.rlim_cur) - 64); // what is open is not counted here
#else
    return 1 << 20; // sockets are not files here
#endif
}

struct Shared_udp::Socket
{
    QUdpSocket udp;
    QHash<quint32, Receiver> peers;
};

Shared_udp::Shared_udp(int peers_per_socket, QObject *parent)
    : QObject(parent), peers_per_socket(std::max(1, peers_per_socket))
{
}

Shared_udp::~Shared_udp() = default;

int Shared_udp::open_socket()
{
    auto socket = std::make_unique<Socket>();
    socket->udp.setProxy(QNetworkProxy::NoProxy);
    if (!socket->udp.bind(QHostAddress::AnyIPv4, 0))
        return -1;
    socket->udp.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                receive_buffer_bytes);
    Socket *raw = socket.get();
    connect(&raw->udp, &QUdpSocket::readyRead, this, [this, raw] { read(*raw); });
    sockets.push_back(std::move(socket));
    return int(sockets.size()) - 1;
}

void Shared_udp::expect(int peers)
{
    const int wanted = (peers + peers_per_socket - 1) / peers_per_socket;
    while (int(sockets.size()) < wanted && spare_file_descriptors() > reserved_descriptors) {
        if (open_socket() < 0)
            return;
    }
}

int Shared_udp::attach(const QHostAddress &peer, Receiver receiver)
{
    bool ipv4 = false;
    const quint32 key = peer.toIPv4Address(&ipv4);
    if (!ipv4 || peer.isNull())
        return -1;
    // The least busy socket with room.
    int place = -1;
    for (int i = 0; i < int(sockets.size()); ++i) {
        const Socket &s = *sockets[std::size_t(i)];
        if (s.peers.contains(key) || int(s.peers.size()) >= peers_per_socket)
            continue;
        if (place < 0 || s.peers.size() < sockets[std::size_t(place)]->peers.size())
            place = i;
    }
    if (place < 0 && spare_file_descriptors() > reserved_descriptors)
        place = open_socket();
    if (place < 0) {
        // No room for another socket: the least busy of those there are.
        for (int i = 0; i < int(sockets.size()); ++i) {
            const Socket &s = *sockets[std::size_t(i)];
            if (!s.peers.contains(key) &&
                (place < 0 || s.peers.size() < sockets[std::size_t(place)]->peers.size()))
                place = i;
        }
    }
    if (place < 0 && sockets.empty())
        place = open_socket();
    if (place < 0)
        return -1;
    sockets[std::size_t(place)]->peers.insert(key, std::move(receiver));
    return place;
}

void Shared_udp::detach(int place, const QHostAddress &peer)
{
    if (place < 0 || place >= int(sockets.size()))
        return;
    sockets[std::size_t(place)]->peers.remove(peer.toIPv4Address());
}

QUdpSocket *Shared_udp::socket(int place) const
{
    if (place < 0 || place >= int(sockets.size()))
        return nullptr;
    return &sockets[std::size_t(place)]->udp;
}

void Shared_udp::read(Socket &socket)
{
    while (socket.udp.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket.udp.receiveDatagram();
        if (!datagram.isValid())
            break;
        // Looked up for each datagram: a receiver may detach itself or another peer.
        const auto found = socket.peers.constFind(datagram.senderAddress().toIPv4Address());
        if (found == socket.peers.constEnd())
            continue;
        const Receiver receiver = *found;
        if (receiver)
            receiver(datagram);
    }
}
