// The PC's search reply port, shared by every search on the machine. The modules answer a
// search at UDP port 4242 of the PC that sent it, so one socket on the machine reads every
// answer. The km-config process that binds the port serves the searches of every other
// km-config process of the same user through a local socket: it broadcasts the search frame
// for them and hands each one a copy of every datagram that arrives at the port while it
// listens. While a program that does not serve holds the port, a search waits for it.
//
// The local socket's name has the scope of the port itself: an abstract socket of the network
// namespace on Linux, a named pipe of the machine on Windows.
#pragma once

#include <QNetworkDatagram>
#include <QObject>
#include <QString>

namespace usr {

// One search's hold on the port, from construction until destroyed.
class Search_listener : public QObject
{
    Q_OBJECT

public:
    explicit Search_listener(int wait_ms, QObject *parent = nullptr);
    ~Search_listener() override;
    Search_listener(const Search_listener &) = delete;
    Search_listener &operator=(const Search_listener &) = delete;

    // Starts getting the port: binding it, joining the km-config process that holds it, or,
    // while another program holds it, trying again for up to wait_ms. ready may follow
    // before this returns.
    void open();
    // Sends the search frame out of every interface that can carry it, from the port (in
    // this process or in the one that holds it). Throws when it left on none.
    void broadcast_search();
    int wait_ms() const { return wait; }

signals:
    // The port can be used: the search goes out now. Again when the port changed hands
    // during the search (the process that served it ended): the search goes out again.
    void ready();
    // Another program holds the port; once, when the wait has lasted a moment.
    void waiting(const QString &text);
    // The port could not be had within the wait; nothing more follows.
    void unavailable(const QString &reason);
    void received(const QNetworkDatagram &datagram);

private:
    const int wait;
};

// How long a search waits for a port that another program holds.
constexpr int search_port_wait_ms = 5000;

// The text of the wait and of its end, naming the port.
QString search_port_waiting_text();
QString search_port_unavailable_text();

} // namespace usr
