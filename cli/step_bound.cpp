#include "cli/step_bound.h"

StepBound::StepBound(QObject *parent) : QObject(parent), timer([this] { on_timer_timeout(); }) {}

void StepBound::start(int ms, std::function<void()> expired)
{
    then = std::move(expired);
    extended = false;
    clock.start();
    due_ms = ms;
    timer.start(ms);
}

void StepBound::stop()
{
    timer.stop();
    then = nullptr;
}

void StepBound::on_timer_timeout()
{
    if (clock.elapsed() - due_ms > stall_margin_ms && !extended) {
        extended = true;
        due_ms = clock.elapsed() + after_stall_ms;
        timer.start(after_stall_ms);
        return;
    }
    const std::function<void()> run = std::move(then);
    then = nullptr;
    if (run)
        run();
}
