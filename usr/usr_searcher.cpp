#include "usr/usr_searcher.h"

#include "usr/usr_frames.h"
#include "usr/usr_interfaces.h"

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
    search_timer.setSingleShot(true);
    search_timer.setTimerType(Qt::PreciseTimer);
    connect(&search_timer, &QTimer::timeout, this, [this] {
        Search_done done = std::move(search_done);
        const QList<QNetworkDatagram> datagrams = std::move(search_datagrams);
        end_search_window();
        if (done)
            done(datagrams, Search_window::sent);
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
    end_search_window();
}

void USR_searcher::end_search_window(bool inside_listener)
{
    search_timer.stop();
    search_done = nullptr;
    search_datagrams.clear();
    if (!search_listener)
        return;
    // The port is free at once for whatever runs next, unless this runs inside one of the
    // listener's own signals.
    search_listener->disconnect(this);
    if (inside_listener)
        search_listener.release()->deleteLater();
    else
        search_listener.reset();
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
    search_port_was_unavailable = false;
    const QList<usr::Interface_info> interfaces = usr::local_interfaces();
    collect_search_replies(
        search_window_ms, [this, run, then, interfaces](const QList<QNetworkDatagram> &datagrams,
                                                        Search_window outcome) {
            if (outcome == Search_window::port_unavailable) {
                search_port_was_unavailable = true;
                emit search_port_unavailable(usr::search_port_unavailable_text());
                then(-1);
                return;
            }
            if (outcome == Search_window::not_sent) {
                emit failed(QStringLiteral("Search USR error"));
                then(-1);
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

void USR_searcher::collect_search_replies(int window_ms, Search_done done)
{
    end_search_window();
    search_done = std::move(done);
    search_listener = std::make_unique<usr::Search_listener>(usr::search_port_wait_ms);
    usr::Search_listener *listener = search_listener.get();
    connect(listener, &usr::Search_listener::ready, this, [this, listener, window_ms] {
        try {
            listener->broadcast_search();
        } catch (const std::exception &) {
            Search_done failed = std::move(search_done);
            end_search_window(true);
            if (failed)
                after(0, [failed] { failed({}, Search_window::not_sent); });
            return;
        }
        // Sent again after the port changed hands: the whole window from now.
        search_timer.start(window_ms);
    });
    // What arrives before the frame leaves counts too.
    connect(listener, &usr::Search_listener::received, this,
            [this](const QNetworkDatagram &datagram) { search_datagrams << datagram; });
    connect(listener, &usr::Search_listener::waiting, this, &USR_searcher::progress);
    connect(listener, &usr::Search_listener::unavailable, this, [this] {
        Search_done failed = std::move(search_done);
        end_search_window(true);
        if (failed)
            after(0, [failed] { failed({}, Search_window::port_unavailable); });
    });
    listener->open();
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
