#include "link/wire_format.h"

#include "app/messages.h"

std::string text_to_hex(const std::string &text)
{
    try {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(text.size() * 2);
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            hex.push_back(digits[byte >> 4]);
            hex.push_back(digits[byte & 0x0f]);
        }
        return hex;
    } catch (...) {
        report_failure(QStringLiteral("Hex converting error"));
        return {};
    }
}

QByteArray command_to_bytes(std::string &command)
{
    try {
        command.push_back('\r');
        const std::string hex = text_to_hex(command);
        return QByteArray::fromHex(QByteArray::fromStdString(hex));
    } catch (...) {
        report_failure(QStringLiteral("Bytes converting error"));
        return {};
    }
}

QByteArray text_command_to_bytes(QString &command)
{
    try {
        command.append(QChar(u'\r'));
        const std::string hex = text_to_hex(command.toStdString());
        return QByteArray::fromHex(QByteArray::fromStdString(hex));
    } catch (...) {
        report_failure(QStringLiteral("Bytes converting error"));
        return {};
    }
}
