#include "support/sim_client.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTest>

SimClient::SimClient(const QString &path) : path_(path) {}

bool SimClient::ensure_connected(int timeout_ms)
{
    if (io_ == &tcp_ ? tcp_.state() == QAbstractSocket::ConnectedState
                     : local_.state() == QLocalSocket::ConnectedState)
        return true;
    if (path_.isEmpty()) {
        error_ = "KM_SIM_CONTROL is not set (run the test through scripts/ns-run)";
        return false;
    }
    // "tcp:PORT": the control socket relayed on loopback, for test programs that cannot reach
    // a Unix socket (Windows programs under Wine; see scripts/wine-run).
    bool tcp = false;
    bool connected = false;
    const quint16 tcp_port =
        path_.startsWith(QLatin1String("tcp:")) ? path_.mid(4).toUShort(&tcp) : 0;
    if (tcp) {
        tcp_.connectToHost(QHostAddress::LocalHost, tcp_port);
        io_ = &tcp_;
        connected = tcp_.waitForConnected(timeout_ms);
    } else {
        local_.connectToServer(path_);
        io_ = &local_;
        connected = local_.waitForConnected(timeout_ms);
    }
    if (!connected)
        error_ = path_ + ": " + io_->errorString();
    return connected;
}

QByteArray SimClient::request(const QByteArray &line, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    if (!ensure_connected(timeout_ms))
        return {};
    io_->write(prefix_ + line + '\n');
    if (!io_->waitForBytesWritten(int(deadline.remainingTime()))) {
        error_ = "cannot send '" + QString::fromUtf8(line) + "': " + io_->errorString();
        return {};
    }
    while (!io_->canReadLine()) {
        if (deadline.hasExpired() || !io_->waitForReadyRead(int(deadline.remainingTime()))) {
            error_ = "no reply to '" + QString::fromUtf8(line) + "'";
            return {};
        }
    }
    QByteArray reply = io_->readLine();
    reply.chop(1);
    return reply;
}

bool SimClient::ok(const QByteArray &line, QByteArray *payload)
{
    const QByteArray reply = request(line);
    if (reply != "ok" && !reply.startsWith("ok ")) {
        if (!reply.isEmpty())
            error_ = QString::fromUtf8(line + " -> " + reply);
        return false;
    }
    if (payload)
        *payload = reply.mid(3);
    return true;
}

QList<QByteArray> SimClient::commands()
{
    QByteArray payload;
    QList<QByteArray> result;
    if (!ok("commands", &payload) || payload.isEmpty())
        return result;
    for (const QByteArray &hex : payload.split(' '))
        result << (hex == "-" ? QByteArray() : QByteArray::fromHex(hex));
    return result;
}

QList<QByteArray> SimClient::datagrams()
{
    QByteArray payload;
    QList<QByteArray> result;
    if (!ok("datagrams", &payload) || payload.isEmpty())
        return result;
    for (const QByteArray &hex : payload.split(' '))
        result << (hex == "-" ? QByteArray() : QByteArray::fromHex(hex));
    return result;
}

QByteArray SimClient::raw()
{
    QByteArray payload;
    return ok("raw", &payload) ? QByteArray::fromHex(payload) : QByteArray();
}

QByteArray SimClient::sent()
{
    QByteArray payload;
    return ok("sent", &payload) ? QByteArray::fromHex(payload) : QByteArray();
}

QByteArray SimClient::get(const QByteArray &key)
{
    QByteArray payload;
    return ok("get " + key, &payload) ? payload : QByteArray();
}

bool SimClient::wait_for_commands(int n, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        if (commands().size() >= n)
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
}

QList<QPair<QByteArray, QByteArray>> SimClient::usr_frames()
{
    QByteArray text;
    if (!ok("usr frames", &text)) // shows up as a frame no test expects
        return {{"no answer from km-sim", {}}};
    QList<QPair<QByteArray, QByteArray>> list;
    for (const QByteArray &item : text.split(' ')) {
        const qsizetype colon = item.indexOf(':');
        if (colon > 0)
            list.append({item.left(colon), item.mid(colon + 1)});
    }
    return list;
}

bool SimClient::set_all(const QList<QByteArray> &settings)
{
    for (const QByteArray &setting : settings) {
        const qsizetype space = setting.indexOf(' ');
        if (!set(setting.left(space), setting.mid(space + 1)))
            return false;
    }
    return true;
}
