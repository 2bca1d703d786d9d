#include "usr/usr_verifier.h"

#include "usr/usr_frames.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QUdpSocket>

#include <stdexcept>

namespace {
constexpr int login_wait_ms = 500;
constexpr int quick_failure_ms = 100; // a search that ran takes its whole receive window
} // namespace

bool USR_verifier::find_again(int timeout_ms, const std::optional<QString> &wanted_name)
{
    found_IP.clear();
    found_name.clear();
    if (MAC_hex.isEmpty())
        return false;
    bool found = false;
    const QDeadlineTimer deadline(timeout_ms);
    do {
        QElapsedTimer search_time;
        search_time.start();
        if (search_USR_in_network() != 1) {
            // A search that could not even start (its port is taken) fails at once, and
            // would only fail again.
            if (search_time.elapsed() < quick_failure_ms)
                return found;
            continue;
        }
        try {
            for (qsizetype i = 0; i < replies.size(); ++i) {
                const QByteArray reply = usr::from_hex(replies[i]);
                if (usr::to_hex(usr::search_reply_mac(reply)) != MAC_hex)
                    continue;
                found = true;
                module_interface = reply_interfaces.value(i);
                found_IP = usr::search_reply_ip(reply);
                found_name = usr::decode_name(usr::search_reply_name_field(reply));
                if (!wanted_name || found_name == *wanted_name)
                    return true;
                break;
            }
        } catch (const std::exception &) {
            // A reply that cannot be read does not name the module.
        }
    } while (!deadline.hasExpired());
    return found;
}

USR_verifier::Login USR_verifier::try_login(const QString &login_username,
                                            const QString &login_password, int timeout_ms)
{
    try {
        if (MAC_hex.isEmpty())
            return Login::no_answer;
        const QByteArray frame =
            usr::login_frame(usr::from_hex(MAC_hex), login_username, login_password);
        // A fresh socket: nothing but answers to this login can be pending on it.
        QUdpSocket socket;
        if (!socket.bind(QHostAddress::AnyIPv4, 0))
            return Login::no_answer;
        const QDeadlineTimer deadline(timeout_ms);
        do {
            send_frame_out_of(socket, frame, module_interface);
            // Every datagram of the window counts, as in the configurator's login.
            QByteArray reply;
            for (const QNetworkDatagram &datagram :
                 receive_datagrams(socket, QDeadlineTimer(login_wait_ms)))
                reply += datagram.data();
            if (reply.size() == usr::login_refused_size)
                return Login::refused;
            if (reply.size() == usr::login_accepted_size)
                return Login::accepted;
        } while (!deadline.hasExpired());
    } catch (const std::exception &) {
        // A text that does not fit its field, or a socket that fails: nothing confirmed.
    }
    return Login::no_answer;
}
