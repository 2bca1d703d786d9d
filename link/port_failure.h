// Words for a serial port that could not be opened or stopped working.
#pragma once

#include <QSerialPort>
#include <QString>

// Why the port could not be opened, for the event log and the indicator's tooltip.
// busy: another program holds the port's lock. error_string: the toolkit's own text, used
// for errors without a better description.
QString port_failure_reason(QSerialPort::SerialPortError error, bool busy,
                            const QString &error_string);

// After a permission error: true when the port is held by another program rather than
// closed to this user (its device file can be read and written, yet the open failed).
bool port_held_elsewhere(const QString &system_location);

// The error an open port reports, as a failure of the port: a line hung up at its other end
// reads as empty and is reported as read errors, again and again; poll tells that hang-up
// apart from a passing failure, and it counts as the port having stopped working.
QSerialPort::SerialPortError port_error_kind(QSerialPort &port, QSerialPort::SerialPortError error);

// One line naming the port and the reason.
QString port_failure_line(const QString &port_name, const QString &reason);

// The port opened, but the device has not answered the first queries.
QString no_answer_line(const QString &port_name);
