#include "control/control_server.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace km_sim {

ControlServer::ControlServer(Handler handler, QObject *parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this))
{
    connect(server_, &QLocalServer::newConnection, this, &ControlServer::on_new_connection);
}

bool ControlServer::listen(const QString &path, QString *error)
{
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        *error = path + ": " + server_->errorString();
        return false;
    }
    return true;
}

void ControlServer::on_new_connection()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ControlServer::on_ready_read(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine();
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        // A reply is one line whatever the values it carries.
        QByteArray reply = handler_(line);
        reply.replace('\n', "\\n").replace('\r', "\\r");
        socket->write(reply + '\n');
    }
}

} // namespace km_sim
