#include "usr/usr_searcher.h"

#include "app/messages.h"
#include "usr/usr_frames.h"
#include "usr/usr_interfaces.h"

#include <QDebug>
#include <QNetworkInterface>

#include <stdexcept>

namespace {

// Half a second for the modules to answer, then a one-second receive window; collected in
// one blocking wait from the send, which yields the same datagrams as sleeping first.
constexpr int search_window_ms = 1500;

// Anything else on the LAN that answers at our port with another length makes the search
// start over; after this many runs the odd datagrams are skipped instead, so that a chatty
// neighbour cannot keep the program searching for ever.
constexpr int max_search_runs = 4;

// A thousand modules answer within a few milliseconds; the kernel's default queue holds a
// few hundred small datagrams. The kernel caps the request at its configured maximum.
constexpr int receive_buffer_bytes = 4 * 1024 * 1024;

} // namespace

int USR_searcher::search_USR_in_network()
{
    try {
        for (int run = 1;; ++run) {
            if (!discovery_socket.bind(QHostAddress::AnyIPv4, usr::search_reply_port)) {
                qDebug().noquote() << "Error binding to port:" << discovery_socket.errorString();
                return -1;
            }
            discovery_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                             receive_buffer_bytes);
            replies.clear();
            senders.clear();
            reply_interfaces.clear();
            const QList<usr::Interface_info> interfaces = usr::local_interfaces();
            broadcast_search(interfaces);
            const QList<QNetworkDatagram> datagrams =
                receive_datagrams(discovery_socket, QDeadlineTimer(search_window_ms));
            discovery_socket.close();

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
            if (!foreign || run == max_search_runs)
                break;
        }
        return replies.isEmpty() ? -1 : 1;
    } catch (const std::exception &) {
        discovery_socket.close();
        replies.clear();
        senders.clear();
        reply_interfaces.clear();
        report_failure(QStringLiteral("Search USR error"));
        return -1;
    }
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

QList<QNetworkDatagram> USR_searcher::receive_datagrams(QUdpSocket &socket,
                                                        const QDeadlineTimer &deadline)
{
    QList<QNetworkDatagram> received;
    for (;;) {
        while (socket.hasPendingDatagrams()) {
            QNetworkDatagram datagram = socket.receiveDatagram();
            if (datagram.senderAddress().isNull())
                throw std::runtime_error("datagram not read");
            received << datagram;
        }
        if (deadline.hasExpired())
            return received;
        // Blocks in the kernel until a datagram arrives or the window closes.
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
            socket.error() != QAbstractSocket::SocketTimeoutError)
            throw std::runtime_error("waiting for datagrams failed");
    }
}
