#pragma once

#include <QObject>

#include <memory>

// Deleter for a link object (serial port, socket) that may be released from inside one of
// its own signals, e.g. by OFF pressed in a message box opened from its ready-read: the
// object is cut off from its receivers at once and deleted once control is back in the
// event loop, never in the middle of its own signal.
struct DeferredDelete
{
    template <typename T> void operator()(T *object) const
    {
        QObject *const o = object;
        o->disconnect();
        o->deleteLater();
    }
};

template <typename T> using deferred_unique_ptr = std::unique_ptr<T, DeferredDelete>;
