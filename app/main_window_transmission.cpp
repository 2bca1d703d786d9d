// The one send operation for every device command.
#include "app/km_configuration_tool.h"

#include "app/guarded.h"
#include "app/wire_format.h"

#include <QSerialPort>
#include <QUdpSocket>

void KM_Configuration_Tool_Quorin::send_command(std::string &command)
{
    if ((serial_open_count < 1 && socket_open_count < 1) || !write_enabled)
        return;
    run_guarded(QStringLiteral("Write data error"),
                [&] { write_bytes(command_to_bytes(command)); });
}

void KM_Configuration_Tool_Quorin::write_bytes(const QByteArray &bytes)
{
    // A failed conversion leaves no bytes; an empty write would still be a datagram.
    if (bytes.isEmpty())
        return;
    // The target follows the chosen method; opening one link always closes the other.
    if (link_method.tcp_ip) {
        if (udp_socket)
            udp_socket->write(bytes);
    } else if (serial_port) {
        serial_port->write(bytes);
    }
}
