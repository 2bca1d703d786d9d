#pragma once

#include <QString>

namespace usr {

// A username, password or name fits its field when its UTF-8 bytes (as they go on the
// wire) are no more than the field's width.
inline bool too_long(const QString &text, int width_bytes)
{
    return text.toUtf8().size() > width_bytes;
}

} // namespace usr
