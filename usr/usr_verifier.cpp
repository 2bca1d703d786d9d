#include "usr/usr_verifier.h"

#include "usr/usr_frames.h"

#include <QDeadlineTimer>
#include <QUdpSocket>

#include <stdexcept>

namespace {
constexpr int login_wait_ms = 500;
} // namespace

bool USR_verifier::find_again(int timeout_ms)
{
    found_IP.clear();
    found_name.clear();
    if (MAC_hex.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeout_ms);
    do {
        if (search_USR_in_network() != 1)
            continue;
        try {
            for (const QString &reply_hex : std::as_const(replies)) {
                const QByteArray reply = usr::from_hex(reply_hex);
                if (usr::to_hex(usr::search_reply_mac(reply)) != MAC_hex)
                    continue;
                found_IP = usr::search_reply_ip(reply);
                found_name = usr::decode_name(usr::search_reply_name_field(reply));
                return true;
            }
        } catch (const std::exception &) {
            // A reply that cannot be read does not name the module.
        }
    } while (!deadline.hasExpired());
    return false;
}

USR_verifier::Login USR_verifier::try_login(const QString &login_username,
                                            const QString &login_password, int timeout_ms)
{
    try {
        if (MAC_hex.isEmpty())
            return Login::no_answer;
        const QByteArray frame =
            usr::login_frame(usr::from_hex(MAC_hex), login_username, login_password);
        QUdpSocket socket;
        if (!socket.bind(QHostAddress::AnyIPv4, 0))
            return Login::no_answer;
        const QDeadlineTimer deadline(timeout_ms);
        do {
            if (socket.writeDatagram(frame, QHostAddress(QHostAddress::Broadcast),
                                     usr::config_port) != frame.size())
                return Login::no_answer;
            QByteArray reply;
            const QDeadlineTimer window(login_wait_ms);
            // Every datagram of the window counts, as in the configurator's login.
            for (;;) {
                while (socket.hasPendingDatagrams())
                    reply += socket.receiveDatagram().data();
                if (window.hasExpired())
                    break;
                if (!socket.waitForReadyRead(int(window.remainingTime())) &&
                    socket.error() != QAbstractSocket::SocketTimeoutError)
                    return Login::no_answer;
            }
            if (reply.size() == usr::login_refused_size)
                return Login::refused;
            if (reply.size() == usr::login_accepted_size)
                return Login::accepted;
        } while (!deadline.hasExpired());
    } catch (const std::exception &) {
        // A text that does not fit its field cannot be what the module holds.
    }
    return Login::no_answer;
}
