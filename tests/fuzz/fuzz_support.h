#pragma once

// Support for the fuzz targets: a Qt application on the offscreen platform whose timers run on
// a virtual clock that the target advances, and modal dialogs that close themselves. An input
// then runs the program's real slots in the order the timers would fire them, without waiting,
// and the same input always runs the same way.

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class VirtualTimeDispatcher : public QAbstractEventDispatcher
{
public:
    // The dispatcher of the application's thread; null before fuzz_application().
    static VirtualTimeDispatcher *instance();

    // Fires, in order of their due time, every timer that falls due within ms from now,
    // including those that firing starts; then the clock stands at now + ms.
    void advance(qint64 ms);
    // Drops every pending timer (their objects are told nothing): the next input starts clean.
    void drop_timers();
    qsizetype pending_timers() const { return timers.size(); }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier *) override {}
    void unregisterSocketNotifier(QSocketNotifier *) override {}
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;
    // Posting an event wakes the dispatcher: the event is delivered before time passes.
    void wakeUp() override { woken = true; }
    void interrupt() override { interrupted = true; }

private:
    struct Timer
    {
        int id;
        qint64 interval;
        Qt::TimerType type;
        QObject *object;
        qint64 due;
    };
    bool fire_next(qint64 until);

    std::vector<Timer> timers;
    std::set<int> dropped;
    qint64 now = 0;
    bool interrupted = false;
    bool woken = false;
};

// Creates the application once (offscreen platform, virtual clock, dialogs closed as soon as
// they are shown, event log under a private home folder when none is set).
void fuzz_application();

// Registers what end_fuzz_application() undoes first (the last registered runs first).
void at_fuzz_application_end(std::function<void()> undo);
// Destroys what the inputs left and then the application; for the replay, which ends normally.
void end_fuzz_application();

// Runs what is posted (queued calls, deferred deletions) until nothing is left.
void settle_posted_events();

// Splits input into records: each record starts at a byte 0xFF and the byte after it is the
// record's control byte; bytes before the first 0xFF (if any)
// form a record with control byte 0.
// 0xFF 0xFF stands for one 0xFF byte of a record.
struct Fuzz_record
{
    std::uint8_t control;
    QByteArray bytes;
};
std::vector<Fuzz_record> split_records(const std::uint8_t *data, std::size_t size);
