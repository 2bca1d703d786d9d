#include "link/queued_timer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <map>
#include <utility>

namespace {
bool queue_in_use = false;
} // namespace

void use_timer_queue(bool queue)
{
    queue_in_use = queue;
}

class Timer_queue
{
public:
    static Timer_queue &instance()
    {
        static Timer_queue *const queue = new Timer_queue;
        return *queue;
    }

    void add(Queued_timer *t, int ms)
    {
        remove(t);
        t->due_ms = clock.elapsed() + std::max(0, ms);
        t->order = ++started;
        t->queued = true;
        const auto key = std::make_pair(t->due_ms, t->order);
        const bool earliest = due.empty() || key < due.begin()->first;
        due.emplace(key, t);
        if (earliest && !firing)
            schedule();
    }

    void remove(Queued_timer *t)
    {
        if (!t->queued)
            return;
        t->queued = false;
        const bool was_earliest = due.begin()->second == t;
        due.erase(std::make_pair(t->due_ms, t->order));
        if (was_earliest && !firing)
            schedule();
    }

private:
    Timer_queue()
    {
        clock.start();
        timer.setSingleShot(true);
        // Precise: a coarse timer of a second may fire some fifty milliseconds early.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { fire(); });
    }

    void schedule()
    {
        if (due.empty()) {
            timer.stop();
            return;
        }
        const qint64 wait = due.begin()->first.first - clock.elapsed();
        timer.start(int(std::max<qint64>(0, wait)));
    }

    void fire()
    {
        const qint64 now = clock.elapsed();
        // Those started by what runs here wait for the next round, even when due at once.
        const quint64 last = started;
        firing = true;
        while (!due.empty() && due.begin()->first.first <= now &&
               due.begin()->first.second <= last) {
            Queued_timer *t = due.begin()->second;
            due.erase(due.begin());
            t->queued = false;
            // The call may start, stop or destroy any timer, this one included.
            const std::function<void()> expired = t->expired;
            expired();
        }
        firing = false;
        schedule();
    }

    QElapsedTimer clock;
    QTimer timer;
    std::map<std::pair<qint64, quint64>, Queued_timer *> due;
    quint64 started = 0;
    bool firing = false; // the timer is set once the round is over
};

Queued_timer::Queued_timer(std::function<void()> expired) : expired(std::move(expired)) {}

Queued_timer::~Queued_timer()
{
    if (queued)
        Timer_queue::instance().remove(this);
}

void Queued_timer::start(int ms)
{
    stop();
    if (queue_in_use) {
        Timer_queue::instance().add(this, ms);
        return;
    }
    if (!own) {
        own = std::make_unique<QTimer>();
        own->setSingleShot(true);
        // Precise: a coarse timer of a second may fire some fifty milliseconds early.
        own->setTimerType(Qt::PreciseTimer);
        QObject::connect(own.get(), &QTimer::timeout, [this] {
            const std::function<void()> call = expired;
            call();
        });
    }
    own->start(std::max(0, ms));
}

void Queued_timer::stop()
{
    if (queued)
        Timer_queue::instance().remove(this);
    if (own)
        own->stop();
}

bool Queued_timer::active() const
{
    return queued || (own && own->isActive());
}

namespace {

// Owned by its context, so that it goes with it; deletes itself once it has run.
class Single_shot : public QObject
{
public:
    Single_shot(int ms, QObject *context, std::function<void()> f)
        : QObject(context), f(std::move(f)), timer([this] { run(); })
    {
        timer.start(ms);
    }

private:
    void run()
    {
        const std::function<void()> step = std::move(f);
        delete this;
        step();
    }

    std::function<void()> f;
    Queued_timer timer;
};

} // namespace

void queued_single_shot(int ms, QObject *context, std::function<void()> f)
{
    new Single_shot(ms, context, std::move(f));
}
