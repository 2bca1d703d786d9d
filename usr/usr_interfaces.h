#pragma once

// Which local network interfaces the module search goes out of, and on which of them a module
// answered. The choice itself is pure; local_interfaces() reads the machine's interfaces.

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>

namespace usr {

struct Interface_info
{
    int index = 0;          // the system's interface index (0 never names an interface)
    bool up = false;        // up and running
    bool broadcast = false; // can send to the limited broadcast address
    bool loopback = false;
    QList<QHostAddress> ipv4; // its IPv4 addresses
};

QList<Interface_info> local_interfaces();

// One interface as the system describes it: its flags and its IPv4 addresses.
Interface_info interface_info(int index, QNetworkInterface::InterfaceFlags flags,
                              const QList<QHostAddress> &ipv4);

// Every up, broadcast-capable interface with an IPv4 address, loopback excepted, in the given
// order; each gets its own copy of the search.
QList<int> search_interfaces(const QList<Interface_info> &interfaces);

// The interface a reply came in on, for sending the module's later frames back out of it.
// The arrival index counts unless it is unknown (0) or a loopback interface (replies from the
// machine itself); then the interface that holds the reply's destination address. 0 when
// neither names a usable interface: the routing table then chooses.
int reply_interface(const QList<Interface_info> &interfaces, int arrival_index,
                    const QHostAddress &destination);

} // namespace usr
