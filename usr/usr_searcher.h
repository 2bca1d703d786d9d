#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QStringList>
#include <QUdpSocket>

#include "usr/usr_interfaces.h"

// Discovery client: broadcasts the search frame out of every broadcast-capable interface and
// keeps every reply of one receive window, with the interface it came in on.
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
    QList<int> reply_interfaces; // same index: the interface the reply came in on, 0 unknown

    // send_frame out of the given interface; 0 leaves the choice to the routing table.
    void send_frame_out_of(QUdpSocket &socket, const QByteArray &frame, int interface_index);

private:
    // One copy of the search out of every interface that can carry it; throws when none left.
    void broadcast_search(const QList<usr::Interface_info> &local);
};
