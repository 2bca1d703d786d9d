#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>

namespace usr {

// A username, password or name fits its field when its UTF-8 bytes (as they go on the
// wire) are no more than the field's width.
inline bool too_long(const QString &text, int width_bytes)
{
    return text.toUtf8().size() > width_bytes;
}

// Dotted IPv4 text as a settings frame can carry it: four parts of one to three decimal
// digits, each 0..255, nothing around them.
inline bool is_ipv4_address(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    return std::all_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        if (part.isEmpty() || part.size() > 3 ||
            !std::all_of(part.cbegin(), part.cend(),
                         [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
        return part.toUInt() <= 255;
    });
}

} // namespace usr
