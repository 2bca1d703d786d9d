// The bound of a step of a command-line run: it gives up on time, but never before what
// arrived while the event loop was stalled has been handled.
#include "cli/step_bound.h"

#include <QTest>
#include <QThread>
#include <QTimer>

class TestStepBound : public QObject
{
    Q_OBJECT

private slots:
    // As a command-line run has them: on the one queue.
    void initTestCase() { use_timer_queue(true); }
    void gives_up_on_time();
    void stopped_by_the_step();
    void stalled_loop_handles_what_came_first();
};

void TestStepBound::gives_up_on_time()
{
    StepBound bound;
    QElapsedTimer clock;
    clock.start();
    bool expired = false;
    bound.start(200, [&] { expired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(expired, 2000);
    QVERIFY(clock.elapsed() >= 200 && clock.elapsed() < 700);
}

void TestStepBound::stopped_by_the_step()
{
    StepBound bound;
    bool expired = false;
    bound.start(100, [&] { expired = true; });
    bound.stop();
    QTest::qWait(300);
    QVERIFY(!expired);
}

void TestStepBound::stalled_loop_handles_what_came_first()
{
    // The step's answer is due at 150 ms, the bound at 100 ms; the loop is blocked from 50 ms
    // to well past both. The bound comes first after the stall, yet the answer decides.
    StepBound bound;
    bool expired = false;
    bool answered = false;
    bound.start(100, [&] { expired = true; });
    QTimer::singleShot(50, [] { QThread::msleep(1500); });
    QTimer::singleShot(150, [&] {
        answered = true;
        bound.stop();
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
    QTest::qWait(1500);
    QVERIFY(!expired);
}

QTEST_GUILESS_MAIN(TestStepBound)
#include "tst_step_bound.moc"
