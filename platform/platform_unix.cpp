#include "platform/platform.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString log_file_path()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("KM_log.txt"));
}

QString example_port_name()
{
    return QStringLiteral("ttyS0");
}

bool has_form_fonts()
{
    return false;
}

void attach_to_starting_console() {}

} // namespace platform
