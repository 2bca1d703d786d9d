#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// A PNG image of the resources. The format is known, so the built-in reader decodes it
// directly: detecting the format first would load every image plugin of the system.
QPixmap resource_png(const QString &path);
QIcon resource_png_icon(const QString &path);
