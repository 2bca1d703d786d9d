#include "usr/usr_searcher.h"

#include "usr/usr_frames.h"
#include "usr/usr_interfaces.h"

#include <QDebug>
#include <QNetworkInterface>
#include <QVariant>

#include <stdexcept>

namespace {

// Half a second for the modules to answer, then a one-second receive window; collected in
// one window from the send, which yields the same datagrams as waiting first.
constexpr int search_window_ms = 1500;

// Anything else on the LAN that answers at our port with another length makes the search
// start over; after this many runs the odd datagrams are skipped instead, so that a chatty
// neighbour cannot keep the program searching for ever.
constexpr int max_search_runs = 4;

// A thousand modules answer within a few milliseconds; the kernel's default queue holds a
// few hundred small datagrams. The kernel caps the request at its configured maximum.
constexpr int receive_buffer_bytes = 4 * 1024 * 1024;

} // namespace

USR_searcher::USR_searcher(QObject *parent) : QObject(parent)
{
    window_timer.setSingleShot(true);
    // Precise: a coarse timer of this length may fire some hundred milliseconds early.
    window_timer.setTimerType(Qt::PreciseTimer);
    connect(&window_timer, &QTimer::timeout, this, [this] {
        read_window_datagrams();
        QObject::disconnect(window_connection);
        window_socket = nullptr;
        Window_done done = std::move(window_done);
        window_done = nullptr;
        const QList<QNetworkDatagram> datagrams = std::move(window_datagrams);
        window_datagrams.clear();
        if (done)
            done(datagrams, window_ok);
    });
}

USR_searcher::~USR_searcher() = default;

void USR_searcher::begin_operation()
{
    ++operation;
    busy = true;
}

void USR_searcher::end_operation()
{
    busy = false;
}

void USR_searcher::cancel()
{
    ++operation;
    busy = false;
    stop_io();
}

void USR_searcher::stop_io()
{
    window_timer.stop();
    QObject::disconnect(window_connection);
    window_socket = nullptr;
    window_done = nullptr;
    window_datagrams.clear();
    discovery_socket.close();
}

std::function<void()> USR_searcher::guarded(std::function<void()> step)
{
    const quint64 current = operation;
    return [this, current, step = std::move(step)] {
        if (current == operation)
            step();
    };
}

void USR_searcher::after(int ms, std::function<void()> step)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, this, guarded(std::move(step)));
}

void USR_searcher::search_USR_in_network()
{
    begin_operation();
    run_search([this](int result) {
        end_operation();
        emit search_finished(result);
    });
}

void USR_searcher::clear_replies()
{
    replies.clear();
    senders.clear();
    reply_interfaces.clear();
}

void USR_searcher::run_search(std::function<void(int)> then)
{
    emit progress(QStringLiteral("Searching for modules…"));
    search_run(1, std::move(then));
}

void USR_searcher::search_run(int run, std::function<void(int)> then)
{
    clear_replies();
    if (!discovery_socket.bind(QHostAddress::AnyIPv4, usr::search_reply_port)) {
        qDebug().noquote() << "Error binding to port:" << discovery_socket.errorString();
        after(0, [then] { then(-1); });
        return;
    }
    discovery_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                     receive_buffer_bytes);
    const QList<usr::Interface_info> interfaces = usr::local_interfaces();
    const auto fail = [this, then] {
        discovery_socket.close();
        clear_replies();
        emit failed(QStringLiteral("Search USR error"));
        then(-1);
    };
    try {
        broadcast_search(interfaces);
    } catch (const std::exception &) {
        after(0, fail);
        return;
    }
    receive_datagrams(
        discovery_socket, search_window_ms,
        [this, run, then, interfaces, fail](const QList<QNetworkDatagram> &datagrams, bool ok) {
            discovery_socket.close();
            if (!ok) {
                fail();
                return;
            }
            bool foreign = false;
            for (const QNetworkDatagram &datagram : datagrams) {
                if (datagram.data().size() != usr::search_reply_size) {
                    foreign = true;
                    continue;
                }
                replies << usr::to_hex(datagram.data());
                senders << datagram.senderAddress();
                reply_interfaces << usr::reply_interface(interfaces, int(datagram.interfaceIndex()),
                                                         datagram.destinationAddress());
            }
            if (foreign && run < max_search_runs) {
                search_run(run + 1, then);
                return;
            }
            then(replies.isEmpty() ? -1 : 1);
        });
}

void USR_searcher::broadcast_search(const QList<usr::Interface_info> &local)
{
    const QByteArray frame = usr::search_frame();
    const QList<int> interfaces = usr::search_interfaces(local);
    if (interfaces.isEmpty()) {
        send_frame(discovery_socket, frame);
        return;
    }
    // An interface that goes away meanwhile costs only its own copy.
    int sent = 0;
    for (const int index : interfaces) {
        try {
            send_frame_out_of(discovery_socket, frame, index);
            ++sent;
        } catch (const std::exception &) {
            qDebug().noquote() << "Search not sent on interface"
                               << QNetworkInterface::interfaceNameFromIndex(index) << ':'
                               << discovery_socket.errorString();
        }
    }
    if (sent == 0)
        throw std::runtime_error("search not sent on any interface");
}

void USR_searcher::send_frame(QUdpSocket &socket, const QByteArray &frame)
{
    if (socket.writeDatagram(frame, QHostAddress(QHostAddress::Broadcast), usr::config_port) !=
        frame.size())
        throw std::runtime_error("frame not sent");
}

void USR_searcher::send_frame_out_of(QUdpSocket &socket, const QByteArray &frame,
                                     int interface_index)
{
    if (interface_index <= 0) {
        send_frame(socket, frame);
        return;
    }
    QNetworkDatagram datagram(frame, QHostAddress(QHostAddress::Broadcast), usr::config_port);
    datagram.setInterfaceIndex(uint(interface_index));
    if (socket.writeDatagram(datagram) != frame.size())
        throw std::runtime_error("frame not sent");
}

void USR_searcher::receive_datagrams(QUdpSocket &socket, int window_ms, Window_done done)
{
    QObject::disconnect(window_connection);
    window_socket = &socket;
    window_datagrams.clear();
    window_ok = true;
    window_done = std::move(done);
    window_connection =
        connect(&socket, &QUdpSocket::readyRead, this, &USR_searcher::read_window_datagrams);
    // What arrived before the window opened counts too.
    read_window_datagrams();
    window_timer.start(window_ms);
}

void USR_searcher::read_window_datagrams()
{
    if (!window_socket)
        return;
    while (window_socket->hasPendingDatagrams()) {
        QNetworkDatagram datagram = window_socket->receiveDatagram();
        if (datagram.senderAddress().isNull()) {
            window_ok = false;
            return;
        }
        window_datagrams << datagram;
    }
}
