#include "forms/resource_images.h"

#include <QImageReader>

QPixmap resource_png(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon resource_png_icon(const QString &path)
{
    return QIcon(resource_png(path));
}
