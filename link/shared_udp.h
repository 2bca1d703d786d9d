// UDP sockets shared by many peers. UDP needs no socket per peer: a few sockets serve any
// number of them, and each datagram goes to the receiver of the address it came from. A run
// over thousands of devices then stays far below a desktop's open-file limit.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;

class Shared_udp : public QObject
{
public:
    using Receiver = std::function<void(const QNetworkDatagram &)>;

    // A new socket is opened for every peers_per_socket peers, while the open-file limit
    // leaves room for it; past that the peers share the sockets there are.
    explicit Shared_udp(int peers_per_socket, QObject *parent = nullptr);
    ~Shared_udp() override;

    // Opens the sockets for this many peers at once (as far as the open-file limit leaves
    // room), so that the peers spread over all of them from the first.
    void expect(int peers);
    // Datagrams from the IPv4 address go to receiver until detach; -1 when it is not an IPv4
    // address, already attached, or no socket can be opened at all.
    int attach(const QHostAddress &peer, Receiver receiver);
    void detach(int place, const QHostAddress &peer);
    // The socket a peer sends from.
    QUdpSocket *socket(int place) const;
    int socket_count() const { return int(sockets.size()); }

private:
    struct Socket;
    int open_socket();
    void read(Socket &socket);

    const int peers_per_socket;
    std::vector<std::unique_ptr<Socket>> sockets;
};

// The spare open files (the limit less those open), on systems where sockets count against
// such a limit; a large number elsewhere.
int spare_file_descriptors();
