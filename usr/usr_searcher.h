#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

#include <functional>

#include "usr/search_port.h"
#include "usr/usr_interfaces.h"

#include <memory>

// Discovery client: broadcasts the search frame out of every broadcast-capable interface and
// keeps every reply of one receive window, with the interface it came in on. The search port
// is shared with every other search on the machine (usr/search_port.h). Every operation
// of the module client starts with a call, runs on the socket's readyRead and on timers, and
// ends with a signal from the event loop (never from inside the starting call).
class USR_searcher : public QObject
{
    Q_OBJECT

public:
    explicit USR_searcher(QObject *parent = nullptr);
    ~USR_searcher() override;

    // Starts a search; search_finished follows.
    void search_USR_in_network();

    // What the last search kept.
    QStringList get_replies() const { return replies; }
    QList<QHostAddress> get_senders() const { return senders; }
    QList<int> get_reply_interfaces() const { return reply_interfaces; }

    // True from the start of an operation until its finishing signal.
    bool is_busy() const { return busy; }
    // Abandons the operation under way at once: nothing more is sent and it does not finish.
    void cancel();

signals:
    // 1 when at least one reply was stored, -1 otherwise (no reply, port busy, failure).
    void search_finished(int result);
    // Before search_finished(-1): another program held the search port for the whole wait.
    void search_port_unavailable(const QString &reason);
    // What the operation under way does now, for the user.
    void progress(const QString &text);
    // A step of the operation failed; the reason is for the user. The operation goes on or
    // ends by its own rules.
    void failed(const QString &reason);

protected:
    using Window_done = std::function<void(const QList<QNetworkDatagram> &, bool ok)>;
    enum class Search_window { sent, not_sent, port_unavailable };
    using Search_done = std::function<void(const QList<QNetworkDatagram> &, Search_window)>;

    // The socket I/O of every operation goes through these two; a test harness may replace
    // them to feed datagrams without a network.
    // Sends one frame to the modules' broadcast port; a short write throws.
    virtual void send_frame(QUdpSocket &socket, const QByteArray &frame);
    // Collects every datagram that is pending on the socket or arrives within window_ms, then
    // calls done with them in arrival order (ok false when one could not be read). Calls done
    // from the event loop, unless the operation is cancelled first.
    virtual void receive_datagrams(QUdpSocket &socket, int window_ms, Window_done done);
    // Gets the search port, broadcasts the search frame and collects every datagram that
    // arrives at the port until window_ms after the frame left; then calls done from the
    // event loop, unless the operation is cancelled first.
    virtual void collect_search_replies(int window_ms, Search_done done);

    // Runs one search (with its bounded restarts) and then calls then(result).
    void run_search(std::function<void(int)> then);
    // Marks an operation as started or ended; a callback bound to an earlier operation
    // (one that was cancelled) is dropped.
    void begin_operation();
    void end_operation();
    // Wraps a continuation so that it runs only while the current operation is alive.
    std::function<void()> guarded(std::function<void()> step);
    // Calls step from the event loop after ms, unless the operation is cancelled first.
    void after(int ms, std::function<void()> step);

    QStringList replies;         // lowercase hex, one per datagram of the last search
    QList<QHostAddress> senders; // same index as replies
    QList<int> reply_interfaces; // same index: the interface the reply came in on, 0 unknown
    bool search_port_was_unavailable = false; // the last search waited for the port in vain

    // send_frame out of the given interface; 0 leaves the choice to the routing table.
    void send_frame_out_of(QUdpSocket &socket, const QByteArray &frame, int interface_index);

    // Stops the open receive window and the pending steps of the operation.
    virtual void stop_io();

private:
    void search_run(int run, std::function<void(int)> then);
    void clear_replies();
    void read_window_datagrams();
    void end_search_window(bool inside_listener = false);

    bool busy = false;
    quint64 operation = 0;
    QTimer window_timer;
    QUdpSocket *window_socket = nullptr;
    QList<QNetworkDatagram> window_datagrams;
    bool window_ok = true;
    Window_done window_done;
    QMetaObject::Connection window_connection;

    std::unique_ptr<usr::Search_listener> search_listener;
    QTimer search_timer;
    QList<QNetworkDatagram> search_datagrams;
    Search_done search_done;
};
