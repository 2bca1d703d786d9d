#include "usr/module_protocol.h"

#include "link/shared_udp.h"
#include "usr/usr_frames.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <stdexcept>
#include <utility>

namespace usr {

Module_search::Module_search(QObject *parent) : QObject(parent)
{
    connect(&searcher, &USR_searcher::search_finished, this, [this] {
        emit finished(decode_search_replies(searcher.get_replies(), searcher.get_senders(),
                                            searcher.get_reply_interfaces()));
    });
    connect(&searcher, &USR_searcher::progress, this, &Module_search::progress);
    connect(&searcher, &USR_searcher::failed, this, &Module_search::failed);
    connect(&searcher, &USR_searcher::search_port_unavailable, this,
            &Module_search::port_unavailable);
}

void Module_search::start()
{
    searcher.search_USR_in_network();
}

namespace {

// Each login waits this long for its reply before it is sent again.
constexpr int login_window_ms = 500;

Shared_udp &login_sockets()
{
    static Shared_udp *const sockets = new Shared_udp(256);
    return *sockets;
}

} // namespace

Module_login::Module_login(const Search_reply &found, const QString &username,
                           const QString &password, QObject *parent)
    : QObject(parent), found(found), username(username), password(password), peer(found.address),
      window([this] { window_closed(); })
{
}

void Module_login::expect_logins(int count)
{
    login_sockets().expect(count);
}

Module_login::~Module_login()
{
    login_sockets().detach(place, peer);
}

void Module_login::start(int timeout_ms)
{
    ++run;
    deadline = QDeadlineTimer(timeout_ms, Qt::PreciseTimer);
    reply.clear();
    failure_reason.clear();
    if (found.mac_hex.isEmpty()) {
        failure_reason = QStringLiteral("the module's search reply names no MAC");
        finish_later();
        return;
    }
    // Every datagram from the module while the login runs counts, in the window it falls in.
    place = login_sockets().attach(
        peer, [this](const QNetworkDatagram &datagram) { reply += datagram.data(); });
    if (place < 0) {
        failure_reason = QStringLiteral("no socket for the login: too many open files");
        finish_later();
        return;
    }
    attempt();
}

void Module_login::cancel()
{
    window.stop();
    login_sockets().detach(place, peer);
    place = -1;
    ++run; // what the run had queued is dropped
}

void Module_login::attempt()
{
    try {
        QNetworkDatagram datagram(login_frame(from_hex(found.mac_hex), username, password),
                                  QHostAddress(QHostAddress::Broadcast), config_port);
        if (found.interface_index > 0)
            datagram.setInterfaceIndex(uint(found.interface_index));
        QUdpSocket *socket = login_sockets().socket(place);
        if (!socket || socket->writeDatagram(datagram) != datagram.data().size())
            throw std::runtime_error("login frame not sent");
    } catch (const std::exception &) {
        finish_later();
        return;
    }
    window.start(login_window_ms);
}

void Module_login::window_closed()
{
    const QByteArray window_reply = std::exchange(reply, QByteArray());
    if (login_reply_kind(window_reply) != Login_outcome::Kind::no_answer) {
        finish(window_reply);
        return;
    }
    if (deadline.hasExpired()) {
        finish({});
        return;
    }
    attempt();
}

void Module_login::finish_later()
{
    QTimer::singleShot(0, this, [this, number = run] {
        if (number == run)
            finish({});
    });
}

void Module_login::finish(const QByteArray &decisive)
{
    window.stop();
    login_sockets().detach(place, peer);
    place = -1;
    emit finished(login_outcome(found, username, password, decisive));
}

} // namespace usr
