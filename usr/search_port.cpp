#include "usr/search_port.h"

#include "usr/usr_frames.h"
#include "usr/usr_interfaces.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace usr {

namespace {

const QString server_name = QStringLiteral("km-config-search-%1").arg(search_reply_port);

// A port that changes hands between two km-config processes is free again within
// milliseconds; only a longer wait is worth telling.
constexpr int quiet_wait_ms = 400;
constexpr int retry_ms = 100;
// A thousand modules answer within a few milliseconds; the kernel's default queue holds a
// few hundred small datagrams. The kernel caps the request at its configured maximum.
constexpr int receive_buffer_bytes = 4 * 1024 * 1024;
// A process that stops reading its copies is dropped rather than kept in memory.
constexpr qint64 client_backlog_limit = 8 * 1024 * 1024;

// Where the platforms differ: the local socket's scope and who may use it.
namespace platform {

QLocalServer::SocketOptions server_options()
{
#if defined(Q_OS_LINUX)
    // Abstract: of this network namespace, as the port is, and never left behind.
    return QLocalServer::AbstractNamespaceOption;
#else
    return QLocalServer::UserAccessOption;
#endif
}

QLocalSocket::SocketOptions socket_options()
{
#if defined(Q_OS_LINUX)
    return QLocalSocket::AbstractNamespaceOption;
#else
    return QLocalSocket::NoOptions;
#endif
}

// An abstract socket has no permissions of its own: the peer's user is checked instead. On
// other systems the server's access option keeps other users out.
bool peer_is_same_user(qintptr descriptor)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == getuid();
#else
    Q_UNUSED(descriptor);
    return true;
#endif
}

} // namespace platform

// Messages on the local socket. A process that joined asks for the search with one byte;
// the holder sends each datagram as: 'D', sender IPv4 (4), sender port (2), destination IPv4
// (4), interface index (4), length (2), the bytes; numbers big-endian.
constexpr char search_request = 'S';
constexpr char datagram_message = 'D';
constexpr int datagram_header_size = 17;

QByteArray encode(const QNetworkDatagram &datagram)
{
    const QByteArray data = datagram.data().left(0xFFFF);
    QByteArray message(datagram_header_size, '\0');
    uchar *p = reinterpret_cast<uchar *>(message.data());
    p[0] = uchar(datagram_message);
    qToBigEndian<quint32>(datagram.senderAddress().toIPv4Address(), p + 1);
    qToBigEndian<quint16>(quint16(datagram.senderPort()), p + 5);
    qToBigEndian<quint32>(datagram.destinationAddress().toIPv4Address(), p + 7);
    qToBigEndian<quint32>(quint32(datagram.interfaceIndex()), p + 11);
    qToBigEndian<quint16>(quint16(data.size()), p + 15);
    return message + data;
}

// The datagrams of the complete messages at the front of buffer, which loses them; false
// when the buffer holds something else.
bool decode(QByteArray &buffer, std::vector<QNetworkDatagram> &out)
{
    qsizetype at = 0;
    while (buffer.size() - at >= datagram_header_size) {
        const uchar *p = reinterpret_cast<const uchar *>(buffer.constData() + at);
        if (p[0] != uchar(datagram_message))
            return false;
        const int size = qFromBigEndian<quint16>(p + 15);
        if (buffer.size() - at < datagram_header_size + size)
            break;
        QNetworkDatagram datagram(buffer.mid(at + datagram_header_size, size));
        datagram.setSender(QHostAddress(qFromBigEndian<quint32>(p + 1)),
                           qFromBigEndian<quint16>(p + 5));
        datagram.setDestination(QHostAddress(qFromBigEndian<quint32>(p + 7)), search_reply_port);
        datagram.setInterfaceIndex(qFromBigEndian<quint32>(p + 11));
        out.push_back(std::move(datagram));
        at += datagram_header_size + size;
    }
    buffer.remove(0, at);
    return true;
}

// The port of this process: held, joined through the process that holds it, being got, or
// closed. One per process; it lives until the process ends.
class Port : public QObject
{
public:
    static Port &instance()
    {
        static Port *const port = new Port;
        return *port;
    }

    void add(Search_listener *listener)
    {
        release_due = false;
        listeners.push_back({listener, QDeadlineTimer(listener->wait_ms()), false});
        switch (state) {
        case State::closed:
            start_acquiring();
            break;
        case State::acquiring:
            break;
        case State::holding:
        case State::joined:
            emit listener->ready();
            break;
        }
    }

    void remove(Search_listener *listener)
    {
        listeners.erase(
            std::remove_if(listeners.begin(), listeners.end(),
                           [listener](const Entry &e) { return e.listener == listener; }),
            listeners.end());
        maybe_release();
    }

    void broadcast()
    {
        if (state == State::holding) {
            broadcast_frames();
            return;
        }
        if (state == State::joined && link && link->state() == QLocalSocket::ConnectedState &&
            link->write(&search_request, 1) == 1) {
            link->flush();
            return;
        }
        throw std::runtime_error("the search port is not ready");
    }

private:
    enum class State { closed, acquiring, holding, joined };
    struct Entry
    {
        QPointer<Search_listener> listener;
        QDeadlineTimer deadline;
        bool told_waiting;
    };

    Port()
    {
        retry_timer.setSingleShot(true);
        connect(&retry_timer, &QTimer::timeout, this, [this] { try_acquire(); });
    }

    // Each listener in turn; one that goes away meanwhile is skipped.
    template <typename F> void each_listener(F f)
    {
        std::vector<QPointer<Search_listener>> now;
        for (const Entry &e : listeners)
            now.push_back(e.listener);
        for (const QPointer<Search_listener> &listener : now) {
            if (listener)
                f(listener.data());
        }
    }

    void start_acquiring()
    {
        state = State::acquiring;
        clock.start();
        bind_failure_told = false;
        try_acquire();
    }

    void try_acquire()
    {
        if (state != State::acquiring)
            return;
        if (bind_port()) {
            become_holder();
            return;
        }
        // Another process holds it: a km-config process serves it to the others. The link's
        // signals are taken from the event loop, each for the link it came from.
        link = new QLocalSocket(this);
        link->setSocketOptions(platform::socket_options());
        const quint64 number = ++link_number;
        const auto for_this_link = [this, number](void (Port::*step)()) {
            return [this, number, step] {
                if (number == link_number && link)
                    (this->*step)();
            };
        };
        connect(link, &QLocalSocket::connected, this, for_this_link(&Port::on_link_connected),
                Qt::QueuedConnection);
        connect(link, &QLocalSocket::errorOccurred, this, for_this_link(&Port::on_link_lost),
                Qt::QueuedConnection);
        connect(link, &QLocalSocket::disconnected, this, for_this_link(&Port::on_link_lost),
                Qt::QueuedConnection);
        connect(link, &QLocalSocket::readyRead, this, &Port::on_link_readyRead);
        link->connectToServer(server_name);
    }

    bool bind_port()
    {
        udp = new QUdpSocket(this);
        udp->setProxy(QNetworkProxy::NoProxy);
        // Not shared: where a shared port is the platform's default (Windows), unicast
        // answers would go to one of the sharers only.
        if (udp->bind(QHostAddress::AnyIPv4, search_reply_port,
                      QAbstractSocket::DontShareAddress)) {
            udp->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                 receive_buffer_bytes);
            connect(udp, &QUdpSocket::readyRead, this, &Port::on_port_readyRead);
            return true;
        }
        if (!bind_failure_told) {
            bind_failure_told = true;
            qDebug().noquote() << "Error binding to port:" << udp->errorString();
        }
        delete udp;
        udp = nullptr;
        return false;
    }

    void become_holder()
    {
        server = new QLocalServer(this);
        server->setSocketOptions(platform::server_options());
        connect(server, &QLocalServer::newConnection, this, &Port::on_new_connection);
        // Where the name is taken (by a process that gave the port up and has not closed
        // yet), the others wait for the port instead.
        if (!server->listen(server_name))
            qDebug().noquote() << "The search port is not shared:" << server->errorString();
        state = State::holding;
        each_listener([](Search_listener *listener) { emit listener->ready(); });
    }

    void on_link_connected()
    {
        if (state != State::acquiring)
            return;
        if (!platform::peer_is_same_user(link->socketDescriptor())) {
            // Another user's process: like any other program that holds the port.
            drop_link();
            retry_later();
            return;
        }
        state = State::joined;
        each_listener([](Search_listener *listener) { emit listener->ready(); });
    }

    void on_link_lost()
    {
        drop_link();
        if (state == State::joined) {
            // The process that served the port ended: it is to be got again, and each search
            // goes out again once it is.
            state = State::acquiring;
            clock.start();
            for (Entry &e : listeners)
                e.deadline = QDeadlineTimer(e.listener ? e.listener->wait_ms() : 0);
        }
        if (state == State::acquiring)
            retry_later();
    }

    void retry_later()
    {
        const bool tell = clock.elapsed() >= quiet_wait_ms;
        std::vector<QPointer<Search_listener>> to_tell;
        std::vector<QPointer<Search_listener>> expired;
        for (Entry &e : listeners) {
            if (e.deadline.hasExpired()) {
                expired.push_back(e.listener);
            } else if (tell && !e.told_waiting) {
                e.told_waiting = true;
                to_tell.push_back(e.listener);
            }
        }
        // Given up: nothing more reaches them.
        listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                       [](const Entry &e) { return e.deadline.hasExpired(); }),
                        listeners.end());
        if (!listeners.empty())
            retry_timer.start(retry_ms);
        else
            maybe_release();
        for (const QPointer<Search_listener> &listener : to_tell) {
            if (listener)
                emit listener->waiting(search_port_waiting_text());
        }
        for (const QPointer<Search_listener> &listener : expired) {
            if (listener)
                emit listener->unavailable(search_port_unavailable_text());
        }
    }

    void on_link_readyRead()
    {
        if (!link)
            return;
        link_buffer += link->readAll();
        std::vector<QNetworkDatagram> datagrams;
        if (!decode(link_buffer, datagrams)) {
            link->abort();
            return;
        }
        for (const QNetworkDatagram &datagram : datagrams)
            deliver_here(datagram);
    }

    void on_port_readyRead()
    {
        while (udp && udp->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = udp->receiveDatagram();
            if (!datagram.isValid())
                break;
            deliver_here(datagram);
            if (clients.empty())
                continue;
            const QByteArray message = encode(datagram);
            const std::vector<QLocalSocket *> now = clients; // an abort drops one at once
            for (QLocalSocket *client : now) {
                if (client->bytesToWrite() > client_backlog_limit)
                    client->abort();
                else
                    client->write(message);
            }
        }
    }

    void deliver_here(const QNetworkDatagram &datagram)
    {
        each_listener([&](Search_listener *listener) { emit listener->received(datagram); });
    }

    void on_new_connection()
    {
        while (server && server->hasPendingConnections()) {
            QLocalSocket *client = server->nextPendingConnection();
            if (!platform::peer_is_same_user(client->socketDescriptor())) {
                client->abort();
                client->deleteLater();
                continue;
            }
            clients.push_back(client);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                for (const char request : client->readAll()) {
                    if (request != search_request) {
                        client->abort();
                        return;
                    }
                    try {
                        broadcast_frames();
                    } catch (const std::exception &) {
                        // The other process's search finds nothing, as this one's would.
                    }
                }
            });
            connect(client, &QLocalSocket::disconnected, this, [this, client] {
                clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
                client->deleteLater();
                maybe_release(true);
            });
        }
    }

    // One copy of the search out of every interface that can carry it.
    void broadcast_frames()
    {
        const QByteArray frame = search_frame();
        const QList<int> interfaces = search_interfaces(local_interfaces());
        if (interfaces.isEmpty()) {
            if (udp->writeDatagram(frame, QHostAddress(QHostAddress::Broadcast), config_port) !=
                frame.size())
                throw std::runtime_error("search not sent");
            return;
        }
        // An interface that goes away meanwhile costs only its own copy.
        int sent = 0;
        for (const int index : interfaces) {
            QNetworkDatagram datagram(frame, QHostAddress(QHostAddress::Broadcast), config_port);
            datagram.setInterfaceIndex(uint(index));
            if (udp->writeDatagram(datagram) == frame.size())
                ++sent;
            else
                qDebug().noquote() << "Search not sent on interface"
                                   << QNetworkInterface::interfaceNameFromIndex(index) << ':'
                                   << udp->errorString();
        }
        if (sent == 0)
            throw std::runtime_error("search not sent on any interface");
    }

    void drop_link()
    {
        if (!link)
            return;
        link->disconnect(this);
        link->abort();
        link->deleteLater();
        link = nullptr;
        link_buffer.clear();
    }

    // Given up once nobody listens and no other process is served. From the event loop when
    // asked from inside a signal of what it deletes.
    void maybe_release(bool later = false)
    {
        if (!listeners.empty() || !clients.empty())
            return;
        if (!later) {
            release();
            return;
        }
        if (release_due)
            return;
        release_due = true;
        QTimer::singleShot(0, this, [this] {
            if (release_due && listeners.empty() && clients.empty())
                release();
        });
    }

    void release()
    {
        release_due = false;
        retry_timer.stop();
        drop_link();
        delete server;
        server = nullptr;
        delete udp;
        udp = nullptr;
        state = State::closed;
    }

    State state = State::closed;
    std::vector<Entry> listeners;
    QElapsedTimer clock; // since the port was last sought
    QTimer retry_timer;
    bool bind_failure_told = false;
    bool release_due = false;
    QUdpSocket *udp = nullptr;
    QLocalServer *server = nullptr;
    std::vector<QLocalSocket *> clients;
    QLocalSocket *link = nullptr;
    quint64 link_number = 0;
    QByteArray link_buffer;
};

} // namespace

Search_listener::Search_listener(int wait_ms, QObject *parent) : QObject(parent), wait(wait_ms) {}

void Search_listener::open()
{
    Port::instance().add(this);
}

Search_listener::~Search_listener()
{
    Port::instance().remove(this);
}

void Search_listener::broadcast_search()
{
    Port::instance().broadcast();
}

QString search_port_waiting_text()
{
    return QStringLiteral("Another program is searching for modules (UDP port %1 is in use); "
                          "waiting for it…")
        .arg(search_reply_port);
}

QString search_port_unavailable_text()
{
    return QStringLiteral("The module search could not run: UDP port %1 is in use by another "
                          "program")
        .arg(search_reply_port);
}

} // namespace usr
