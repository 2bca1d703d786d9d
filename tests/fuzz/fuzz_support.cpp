#include "fuzz_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

VirtualTimeDispatcher *the_dispatcher = nullptr;
QApplication *the_application = nullptr;
std::vector<std::function<void()>> end_steps;

// A modal dialog waits for the user: this one closes it at once, and keeps every top-level
// widget off the (offscreen) screen so that no window-system events pile up unprocessed.
class Dialog_closer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Polish && widget->isWindow())
            widget->setAttribute(Qt::WA_DontShowOnScreen);
        if (event->type() == QEvent::Show && widget->isWindow() && widget->isModal())
            QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

VirtualTimeDispatcher *VirtualTimeDispatcher::instance()
{
    return the_dispatcher;
}

void VirtualTimeDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                          QObject *object)
{
    timers.push_back({timerId, interval, timerType, object, now + interval});
}

bool VirtualTimeDispatcher::unregisterTimer(int timerId)
{
    const auto it =
        std::find_if(timers.begin(), timers.end(), [&](const Timer &t) { return t.id == timerId; });
    if (it == timers.end())
        return dropped.erase(timerId) > 0;
    timers.erase(it);
    return true;
}

bool VirtualTimeDispatcher::unregisterTimers(QObject *object)
{
    const auto size = timers.size();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer &t) { return t.object == object; }),
                 timers.end());
    return timers.size() != size;
}

QList<QAbstractEventDispatcher::TimerInfo>
VirtualTimeDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> list;
    for (const Timer &t : timers)
        if (t.object == object)
            list.append(TimerInfo(t.id, int(t.interval), t.type));
    return list;
}

int VirtualTimeDispatcher::remainingTime(int timerId)
{
    for (const Timer &t : timers)
        if (t.id == timerId)
            return int(std::max<qint64>(0, t.due - now));
    return -1;
}

bool VirtualTimeDispatcher::fire_next(qint64 until)
{
    auto it = std::min_element(timers.begin(), timers.end(), [](const Timer &a, const Timer &b) {
        return a.due < b.due || (a.due == b.due && a.id < b.id);
    });
    if (it == timers.end() || it->due > until)
        return false;
    now = std::max(now, it->due);
    const int id = it->id;
    QObject *object = it->object;
    // A repeating timer runs again one interval later unless the object stops it.
    it->due = now + std::max<qint64>(it->interval, 1);
    QTimerEvent event(id);
    QCoreApplication::sendEvent(object, &event);
    settle_posted_events();
    return true;
}

void VirtualTimeDispatcher::advance(qint64 ms)
{
    const qint64 until = now + ms;
    // A program that keeps starting timers that are due at once would never let time pass.
    for (int fired = 0; fired < 10000 && fire_next(until); ++fired) {
    }
    now = until;
}

void VirtualTimeDispatcher::drop_timers()
{
    // The objects behind QTimer::singleShot() live until they fire: delete them, or every
    // input would leave its own behind. Other timers belong to objects that outlive the input.
    std::vector<QObject *> single_shots;
    for (const Timer &t : timers) {
        if (std::strcmp(t.object->metaObject()->className(), "QSingleShotTimer") == 0)
            single_shots.push_back(t.object);
        else
            dropped.insert(t.id); // its owner may still stop it
    }
    timers.clear();
    for (QObject *object : single_shots)
        delete object;
}

bool VirtualTimeDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    interrupted = false;
    emit awake();
    // What the posted events post in turn (a queued call from a queued call) is delivered too.
    for (int round = 0; round < 10000; ++round) {
        woken = false;
        QCoreApplication::sendPostedEvents();
        if (!woken || interrupted)
            break;
    }
    if (interrupted || !(flags & QEventLoop::WaitForMoreEvents))
        return true;
    // Waiting for more lets time pass: the next timer fires. With none left, a real program
    // would wait for ever.
    if (!fire_next(now + 24 * 3600 * 1000)) {
        std::fprintf(stderr, "fuzz: an event loop waits with no timer and nothing posted\n");
        std::abort();
    }
    return true;
}

void settle_posted_events()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void fuzz_application()
{
    if (the_application)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KM_TEST_HOME")) {
        // The program writes its event log under the home folder.
        const QString home = QDir::tempPath() + QStringLiteral("/km-fuzz-home");
        QDir().mkpath(home);
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
        // Millions of inputs would fill the disk with log lines: the log is still written,
        // to nowhere.
        QDir().mkpath(home + QStringLiteral("/Documents"));
        QFile::link(QStringLiteral("/dev/null"), home + QStringLiteral("/Documents/KM_log.txt"));
    }
    the_dispatcher = new VirtualTimeDispatcher;
    QCoreApplication::setEventDispatcher(the_dispatcher);
    static int argc = 1;
    static char name[] = "km-fuzz";
    static char *argv[] = {name, nullptr};
    the_application = new QApplication(argc, argv);
    the_application->installEventFilter(new Dialog_closer(the_application));
}

void at_fuzz_application_end(std::function<void()> undo)
{
    end_steps.push_back(std::move(undo));
}

void end_fuzz_application()
{
    while (!end_steps.empty()) {
        std::function<void()> step = std::move(end_steps.back());
        end_steps.pop_back();
        step();
    }
    if (the_dispatcher)
        the_dispatcher->drop_timers();
    settle_posted_events();
    delete the_application;
    the_application = nullptr;
}

std::vector<Fuzz_record> split_records(const std::uint8_t *data, std::size_t size)
{
    std::vector<Fuzz_record> records;
    Fuzz_record current{0, {}};
    std::size_t i = 0;
    while (i < size) {
        if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
            current.bytes.append(char(0xFF));
            i += 2;
            continue;
        }
        if (data[i] == 0xFF) {
            if (i > 0)
                records.push_back(std::move(current));
            current = {i + 1 < size ? data[i + 1] : std::uint8_t(0), {}};
            i += 2;
            continue;
        }
        current.bytes.append(char(data[i]));
        ++i;
    }
    records.push_back(std::move(current));
    return records;
}
