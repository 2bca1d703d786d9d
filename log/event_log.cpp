#include "log/event_log.h"

#include "platform/platform.h"

#include <QDateTime>

#include <fstream>

namespace {
// Static storage: a fatal exit that skips the main window's destructor still flushes
// and closes the file when this object is destroyed.
std::ofstream log_stream;
bool keeps_content = false;

const char *run_suffix()
{
    return keeps_content ? " (command line)" : "";
}
} // namespace

void set_log_keeps_content(bool keep)
{
    keeps_content = keep;
}

std::string log_file_path()
{
    return platform::log_file_path().toStdString();
}

int open_log()
{
    // Several windows in one process (a command-line run over several devices) share the
    // log that the first one opened.
    if (log_stream.is_open())
        return 1;
    const std::string path = log_file_path();
    if (!keeps_content) {
        const std::ofstream truncated(path, std::ios::out | std::ios::trunc);
    }
    // Append mode: each write lands at the end, after what another run wrote meanwhile.
    log_stream.open(path, std::ios::out | std::ios::app);
    log_stream << "Start........." << run_suffix() << '\n';
    log_stream.flush();
    return log_stream.is_open() ? 1 : -1;
}

void write_log_line(const std::string &message)
{
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    log_stream << message << "   " << stamp.toStdString() << '\n';
    log_stream.flush();
}

void close_log()
{
    log_stream << "Stop........." << run_suffix() << '\n';
    log_stream.flush();
    log_stream.close();
}
