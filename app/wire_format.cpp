#include "app/wire_format.h"

#include "app/guarded.h"

std::string text_to_hex(const std::string &text)
{
    std::string hex;
    const bool ok = run_guarded(QStringLiteral("Hex converting error"), [&] {
        static const char digits[] = "0123456789abcdef";
        hex.reserve(text.size() * 2);
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            hex.push_back(digits[byte >> 4]);
            hex.push_back(digits[byte & 0x0f]);
        }
    });
    return ok ? hex : std::string();
}

namespace {
// The hex detour changes nothing: the result is the bytes of the text.
QByteArray bytes_of(const std::string &text)
{
    QByteArray bytes;
    const bool ok = run_guarded(QStringLiteral("Bytes converting error"), [&] {
        bytes = QByteArray::fromHex(QByteArray::fromStdString(text_to_hex(text)));
    });
    return ok ? bytes : QByteArray();
}
} // namespace

QByteArray command_to_bytes(std::string &command)
{
    command.push_back('\r');
    return bytes_of(command);
}

QByteArray text_command_to_bytes(QString &command)
{
    command.append(QChar(u'\r'));
    return bytes_of(command.toStdString());
}
