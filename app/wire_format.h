#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// Wire format of a device command: its bytes, unchanged, followed by one carriage return.

// Every byte as two lowercase hexadecimal digits, no separators. Reports a failure and
// returns the empty text.
std::string text_to_hex(const std::string &text);

// Appends the carriage return to the command and returns its bytes (by way of the hex
// text). Reports a failure and returns an empty array.
QByteArray command_to_bytes(std::string &command);

// The same for a toolkit string, encoded as UTF-8.
QByteArray text_command_to_bytes(QString &command);
