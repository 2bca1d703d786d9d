// Single-shot timers of many objects on one toolkit timer. The toolkit keeps a thread's timers
// in one list that it searches on every start and stop, so with ten thousand devices' bounds in
// it each start or stop cost as much as all the others together; these cost a logarithm.
// For the thread of the event loop only. Until use_timer_queue(true) each is a toolkit timer of
// its own: a program that keeps a handful of them (the window) runs its timers as the toolkit
// does, on the event dispatcher's clock.
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;
class QTimer;

// For a run that keeps a timer or more for each of thousands of devices.
void use_timer_queue(bool queue);

class Queued_timer
{
public:
    explicit Queued_timer(std::function<void()> expired);
    ~Queued_timer();
    Queued_timer(const Queued_timer &) = delete;
    Queued_timer &operator=(const Queued_timer &) = delete;

    // Calls expired from the event loop once ms have passed, unless stopped or started again
    // first.
    void start(int ms);
    void stop();
    bool active() const;

private:
    friend class Timer_queue;
    std::function<void()> expired;
    std::unique_ptr<QTimer> own; // without the queue
    bool queued = false;
    qint64 due_ms = 0;
    quint64 order = 0; // tells timers due at the same time apart, in the order started
};

// As QTimer::singleShot with a context: f runs after ms unless context is destroyed first.
void queued_single_shot(int ms, QObject *context, std::function<void()> f);
