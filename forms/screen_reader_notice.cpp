#include "forms/screen_reader_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

namespace {

class ScreenReaderNotice : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenReaderNotice(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("screen_reader_notice"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
    }
};

QAccessibleInterface *notice_interface(const QString &class_name, QObject *object)
{
    if (class_name != QLatin1String("ScreenReaderNotice") || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
}

} // namespace

void announce_to_screen_reader(QWidget *window, const QString &text)
{
    auto *notice = window->findChild<ScreenReaderNotice *>(QString(), Qt::FindDirectChildrenOnly);
    if (!notice) {
        static const bool installed = (QAccessible::installFactory(notice_interface), true);
        Q_UNUSED(installed);
        notice = new ScreenReaderNotice(window);
    }
    notice->hide();
    notice->setAccessibleName(text);
    notice->show();
}

#include "screen_reader_notice.moc"
