#include "link/device_link.h"

#include "link/port_failure.h"
#include "link/shared_udp.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QUdpSocket>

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

namespace {

// Sockets for the relays of every network link of the process.
Shared_udp &relay_sockets()
{
    // A burst of replies from this many devices fits a socket's receive queue.
    static Shared_udp *const sockets = new Shared_udp(256);
    return *sockets;
}

} // namespace

UdpDeviceLink::UdpDeviceLink(QObject *parent) : DeviceLink(parent) {}

void UdpDeviceLink::expect_links(int count)
{
    relay_sockets().expect(count);
}

UdpDeviceLink::~UdpDeviceLink()
{
    close();
}

bool UdpDeviceLink::open(const QString &module_address)
{
    close();
    address = module_address;
    peer = QHostAddress(address);
    place = relay_sockets().attach(peer, [this](const QNetworkDatagram &datagram) {
        // What the module sends from another port is not the device's.
        if (datagram.senderPort() == relay_port)
            emit received(datagram.data());
    });
    return place >= 0;
}

bool UdpDeviceLink::is_open() const
{
    return place >= 0;
}

bool UdpDeviceLink::write(const QByteArray &bytes)
{
    QUdpSocket *socket = relay_sockets().socket(place);
    return socket && socket->writeDatagram(bytes, peer, relay_port) == bytes.size();
}

void UdpDeviceLink::close()
{
    if (place < 0)
        return;
    relay_sockets().detach(place, peer);
    place = -1;
}
