// The links a device session talks through, without widgets: the serial line, or UDP to a
// module's port 23, which relays the device's serial line. Each delivers what arrives as
// pieces and says when it stops working.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class QSerialPort;
class QUdpSocket;

class DeviceLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool is_network() const = 0;
    virtual bool is_open() const = 0;
    // The port's name or the module's address.
    virtual QString where() const = 0;
    // Writes the bytes; false when nothing could be handed to the link.
    virtual bool write(const QByteArray &bytes) = 0;
    virtual void close() = 0;
    // Waits at most ms for queued bytes to leave; for a run that ends right after a write.
    virtual void flush(int ms) { Q_UNUSED(ms); }

signals:
    // One read of the serial port, or one datagram.
    void received(const QByteArray &bytes);
    // The link stopped working while open; reason names it.
    void failed(const QString &reason);
};

// 115200 baud, 8 data bits, no parity, one stop bit, no flow control.
class SerialDeviceLink : public DeviceLink
{
    Q_OBJECT

public:
    explicit SerialDeviceLink(QObject *parent = nullptr);
    ~SerialDeviceLink() override;
    // False with the line naming the port and the reason in *problem, and the toolkit's
    // own text in *error_string.
    bool open(const QString &name, QString *problem, QString *error_string);
    bool is_network() const override { return false; }
    bool is_open() const override;
    QString where() const override;
    bool write(const QByteArray &bytes) override;
    void close() override;
    void flush(int ms) override;

private:
    std::unique_ptr<QSerialPort> port;
};

// The module's relay port through one of the sockets every network link of the process
// shares; its datagrams are told from other modules' by their sender.
class UdpDeviceLink : public DeviceLink
{
    Q_OBJECT

public:
    static constexpr quint16 relay_port = 23;

    explicit UdpDeviceLink(QObject *parent = nullptr);
    ~UdpDeviceLink() override;
    // A run that opens this many links at once: their sockets are opened together.
    static void expect_links(int count);
    bool open(const QString &address);
    bool is_network() const override { return true; }
    bool is_open() const override;
    QString where() const override { return address; }
    bool write(const QByteArray &bytes) override;
    void close() override;

private:
    QString address;
    QHostAddress peer;
    int place = -1; // the shared socket, while open
};
