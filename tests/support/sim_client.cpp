#include "support/sim_client.h"

#include <QDeadlineTimer>
#include <QTest>

SimClient::SimClient(const QString &path) : path_(path) {}

bool SimClient::ensure_connected(int timeout_ms)
{
    if (socket_.state() == QLocalSocket::ConnectedState)
        return true;
    if (path_.isEmpty()) {
        error_ = "KM_SIM_CONTROL is not set (run the test through scripts/ns-run)";
        return false;
    }
    socket_.connectToServer(path_);
    if (!socket_.waitForConnected(timeout_ms)) {
        error_ = path_ + ": " + socket_.errorString();
        return false;
    }
    return true;
}

QByteArray SimClient::request(const QByteArray &line, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    if (!ensure_connected(timeout_ms))
        return {};
    socket_.write(prefix_ + line + '\n');
    if (!socket_.waitForBytesWritten(int(deadline.remainingTime()))) {
        error_ = "cannot send '" + QString::fromUtf8(line) + "': " + socket_.errorString();
        return {};
    }
    while (!socket_.canReadLine()) {
        if (deadline.hasExpired() || !socket_.waitForReadyRead(int(deadline.remainingTime()))) {
            error_ = "no reply to '" + QString::fromUtf8(line) + "'";
            return {};
        }
    }
    QByteArray reply = socket_.readLine();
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
