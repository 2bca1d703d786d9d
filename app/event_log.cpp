#include "app/event_log.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <fstream>

namespace {
// Static storage: a fatal exit that skips the main window's destructor still flushes
// and closes the file when this object is destroyed.
std::ofstream log_stream;
} // namespace

std::string log_file_path()
{
#ifdef Q_OS_WIN
    return windows_log_file_path;
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("KM_log.txt")).toStdString();
#endif
}

int open_log()
{
    log_stream.open(log_file_path(), std::ios::out);
    log_stream << "Start........." << '\n';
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
    log_stream << "Stop........." << '\n';
    log_stream.flush();
    log_stream.close();
}
