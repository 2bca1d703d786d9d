#include "usr/usr_notices.h"

#include "log/event_log.h"

#include <cstdio>

namespace {
usr::Notice_handler &handler()
{
    static usr::Notice_handler installed;
    return installed;
}
} // namespace

void usr::set_notice_handler(Notice_handler next)
{
    handler() = std::move(next);
}

void usr::notify(Notice_kind kind, const QString &text)
{
    if (handler()) {
        handler()(kind, text);
        return;
    }
    if (kind == Notice_kind::failure)
        write_log_line(text.toStdString());
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
