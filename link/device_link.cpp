#include "link/device_link.h"

#include "link/port_failure.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QUdpSocket>

namespace {
constexpr int connection_wait_ms = 3000;
} // namespace

SerialDeviceLink::SerialDeviceLink(QObject *parent) : DeviceLink(parent) {}

SerialDeviceLink::~SerialDeviceLink() = default;

bool SerialDeviceLink::open(const QString &name, QString *problem, QString *error_string)
{
    port = std::make_unique<QSerialPort>(name);
    port->setBaudRate(QSerialPort::Baud115200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port->error();
        const bool busy = error == QSerialPort::PermissionError &&
                          port_held_elsewhere(QSerialPortInfo(*port).systemLocation());
        *problem = port_failure_line(name, port_failure_reason(error, busy, port->errorString()));
        *error_string = port->errorString();
        port.reset();
        return false;
    }
    connect(port.get(), &QSerialPort::readyRead, this, [this] { emit received(port->readAll()); });
    // An adapter unplugged while open reports a resource error, a line hung up at its other end
    // read errors; handled from the event loop, as the port must not be deleted inside its own
    // signal.
    connect(
        port.get(), &QSerialPort::errorOccurred, this,
        [this](QSerialPort::SerialPortError error) {
            if (!is_open() || port_error_kind(*port, error) != QSerialPort::ResourceError)
                return;
            error = QSerialPort::ResourceError;
            const QString reason =
                port_failure_line(port->portName(), port_failure_reason(error, false, {}));
            port->close();
            emit failed(reason);
        },
        Qt::QueuedConnection);
    return true;
}

bool SerialDeviceLink::is_open() const
{
    return port && port->isOpen();
}

QString SerialDeviceLink::where() const
{
    return port ? port->portName() : QString();
}

bool SerialDeviceLink::write(const QByteArray &bytes)
{
    return is_open() && port->write(bytes) == bytes.size();
}

void SerialDeviceLink::close()
{
    if (port)
        port->close();
}

void SerialDeviceLink::flush(int ms)
{
    if (is_open())
        port->waitForBytesWritten(ms);
}

UdpDeviceLink::UdpDeviceLink(QObject *parent) : DeviceLink(parent) {}

UdpDeviceLink::~UdpDeviceLink() = default;

bool UdpDeviceLink::open(const QString &module_address)
{
    address = module_address;
    socket = std::make_unique<QUdpSocket>();
    connect(socket.get(), &QUdpSocket::readyRead, this, [this] {
        // The socket may be closed by a receiver of an earlier datagram.
        while (socket && socket->isOpen() && socket->hasPendingDatagrams())
            emit received(socket->receiveDatagram().data());
    });
    socket->connectToHost(QHostAddress(address), relay_port, QIODevice::ReadWrite);
    if (socket->waitForConnected(connection_wait_ms))
        return true;
    socket.reset();
    return false;
}

bool UdpDeviceLink::is_open() const
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

bool UdpDeviceLink::write(const QByteArray &bytes)
{
    return is_open() && socket->write(bytes) == bytes.size();
}

void UdpDeviceLink::close()
{
    if (socket)
        socket->close();
}
