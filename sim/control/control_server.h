// The local socket that tests use to drive km-sim. Requests are lines ended by "\n" (a "\r"
// before it is ignored); each gets exactly one reply line, in order. The requests themselves are
// listed in control/control_protocol.h. Any number of clients may be connected at once.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace km_sim {

class ControlServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<QByteArray(const QByteArray &)>;

    ControlServer(Handler handler, QObject *parent = nullptr);

    // Listens at path, replacing a stale socket file left by an earlier run.
    bool listen(const QString &path, QString *error);

private:
    void on_new_connection();
    void on_ready_read(QLocalSocket *socket);

    Handler handler_;
    QLocalServer *server_;
};

} // namespace km_sim
