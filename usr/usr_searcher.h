#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QStringList>
#include <QUdpSocket>

// Discovery client: broadcasts the search frame and keeps every reply of one receive window.
// Runs on the calling thread and blocks it for the whole window.
class USR_searcher
{
public:
    virtual ~USR_searcher() = default;

    // 1 when at least one reply was stored, -1 otherwise (no reply, port busy, failure).
    int search_USR_in_network();

protected:
    // The socket I/O of every operation goes through these two; a test harness may replace
    // them to feed datagrams without a network.
    // Sends one frame to the modules' broadcast port; a short write throws.
    virtual void send_frame(QUdpSocket &socket, const QByteArray &frame);
    // Every datagram that is pending or arrives before the deadline, in arrival order.
    virtual QList<QNetworkDatagram> receive_datagrams(QUdpSocket &socket,
                                                      const QDeadlineTimer &deadline);

    QUdpSocket discovery_socket;
    QStringList replies;         // lowercase hex, one per datagram of the last search
    QList<QHostAddress> senders; // same index as replies
};
