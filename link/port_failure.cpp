#include "link/port_failure.h"

#ifdef Q_OS_UNIX
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

QSerialPort::SerialPortError port_error_kind(QSerialPort &port, QSerialPort::SerialPortError error)
{
#ifdef Q_OS_UNIX
    if (error == QSerialPort::ReadError && port.isOpen()) {
        pollfd p{int(port.handle()), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP))
            return QSerialPort::ResourceError;
    }
#else
    Q_UNUSED(port);
#endif
    return error;
}

QString port_failure_reason(QSerialPort::SerialPortError error, bool busy,
                            const QString &error_string)
{
    // The port's lock held elsewhere is reported as a permission error.
    if (busy)
        return QStringLiteral("the port is in use by another program");
    switch (error) {
    case QSerialPort::PermissionError:
#ifdef Q_OS_LINUX
        return QStringLiteral("permission denied (the user must be a member of the dialout "
                              "group: sudo usermod -aG dialout $USER, then log in again)");
#else
        return QStringLiteral("permission denied");
#endif
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("the port does not exist (unplugged?)");
    case QSerialPort::ResourceError:
        return QStringLiteral("the port stopped working (unplugged?)");
    default:
        return error_string.isEmpty() ? QStringLiteral("unknown error") : error_string;
    }
}

QString port_failure_line(const QString &port_name, const QString &reason)
{
    return QStringLiteral("Serial port %1: %2").arg(port_name, reason);
}

bool port_held_elsewhere(const QString &system_location)
{
#ifdef Q_OS_UNIX
    // With the effective ids and capabilities, as open() itself checks.
    return ::faccessat(AT_FDCWD, QFile::encodeName(system_location).constData(), R_OK | W_OK,
                       AT_EACCESS) == 0;
#else
    // Windows denies a port that another program has open.
    Q_UNUSED(system_location);
    return true;
#endif
}

QString no_answer_line(const QString &port_name)
{
    return QStringLiteral("No answer from the device on %1: check the cable and that the device "
                          "is on")
        .arg(port_name);
}
