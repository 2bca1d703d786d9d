// The bound of one step of a device's run: a single-shot timer that gives the step up only
// once its time has really passed for the program.
#pragma once

#include "link/queued_timer.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class StepBound : public QObject
{
public:
    // A bound that fires this late was held up by a stalled event loop, not by the device:
    // it waits once more, so that what arrived during the stall is handled first.
    static constexpr qint64 stall_margin_ms = 500;
    static constexpr int after_stall_ms = 1000;

    explicit StepBound(QObject *parent = nullptr);
    // Calls expired after ms unless stopped first; a new start replaces the last.
    void start(int ms, std::function<void()> expired);
    void stop();
    bool active() const { return timer.active(); }

private:
    void on_timer_timeout();

    // Queued: a run keeps one bound per device running.
    Queued_timer timer;
    QElapsedTimer clock;
    qint64 due_ms = 0;
    bool extended = false;
    std::function<void()> then;
};
