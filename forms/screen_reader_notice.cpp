#include "forms/screen_reader_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace {

// A burst has passed once nothing went to the bus for this long; a reader that keeps up with
// the events has spoken the burst's focus change by then.
constexpr int burst_pause_ms = 400;
constexpr int burst_wait_limit_ms = 4000;
constexpr int burst_poll_ms = 100;

QElapsedTimer &since_last_event()
{
    static QElapsedTimer timer;
    return timer;
}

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
        waiting.setInterval(burst_poll_ms);
        connect(&waiting, &QTimer::timeout, this, &ScreenReaderNotice::announce_when_calm);
        window->installEventFilter(this);
    }

    // A window shown again (a dialog asked again) would show its last notice with it, and
    // screen readers would say that again: it stays hidden until the next one.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Hide)
            hide();
        return false;
    }

    void announce(const QString &text)
    {
        hide();
        setAccessibleName(text);
        show();
    }

    void announce_after_burst(const QString &text)
    {
        pending = text;
        waited.start();
        waiting.start();
    }

private:
    void announce_when_calm()
    {
        const bool calm =
            window()->isActiveWindow() &&
            (!since_last_event().isValid() || since_last_event().elapsed() >= burst_pause_ms);
        if (!calm && waited.elapsed() < burst_wait_limit_ms)
            return;
        waiting.stop();
        announce(pending);
    }

    QTimer waiting;
    QElapsedTimer waited;
    QString pending;
};

class NoticeInterface : public QAccessibleWidget
{
public:
    explicit NoticeInterface(QWidget *notice) : QAccessibleWidget(notice, QAccessible::Notification)
    {
    }

    // Readers say a notice of a dialog after the dialog's name and description: as the
    // application's own, it is said alone.
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(qApp);
    }
};

QAccessibleInterface *notice_interface(const QString &class_name, QObject *object)
{
    if (class_name != QLatin1String("ScreenReaderNotice") || !object->isWidgetType())
        return nullptr;
    return new NoticeInterface(static_cast<QWidget *>(object));
}

ScreenReaderNotice *notice_of(QWidget *window)
{
    auto *notice = window->findChild<ScreenReaderNotice *>(QString(), Qt::FindDirectChildrenOnly);
    if (!notice) {
        static const bool installed = (QAccessible::installFactory(notice_interface), true);
        Q_UNUSED(installed);
        notice = new ScreenReaderNotice(window);
    }
    return notice;
}

} // namespace

void announce_to_screen_reader(QWidget *window, const QString &text)
{
    notice_of(window)->announce(text);
}

void announce_after_burst(QWidget *window, const QString &text)
{
    notice_of(window)->announce_after_burst(text);
}

void note_accessibility_event()
{
    since_last_event().start();
}

#include "screen_reader_notice.moc"
