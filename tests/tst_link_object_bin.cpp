// The bin the window's link objects are released into: deleted at once outside their signals,
// kept alive (cut off from their receivers) to the end of a handling, deleted once deferred
// deletions run.
#include "app/link_object_bin.h"

#include <QCoreApplication>
#include <QTest>

#include <optional>

namespace {

void run_deferred_deletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_link_object_bin : public QObject
{
    Q_OBJECT

private slots:
    void released_outside_a_handling_goes_at_once();
    void released_inside_a_handling_outlives_it_data();
    void released_inside_a_handling_outlives_it();
};

void tst_link_object_bin::released_outside_a_handling_goes_at_once()
{
    LinkObjectBin bin;
    link_object_ptr<QObject> object(new QObject, ReleaseToBin{&bin});
    QPointer<QObject> watch = object.get();
    object.reset();
    QVERIFY(watch.isNull());
}

void tst_link_object_bin::released_inside_a_handling_outlives_it_data()
{
    QTest::addColumn<bool>("nested");
    QTest::newRow("one handling") << false;
    QTest::newRow("inside a nested handling") << true;
}

// The object is released from a receiver of its own signal, as OFF pressed in a box opened
// from a ready-read does.
void tst_link_object_bin::released_inside_a_handling_outlives_it()
{
    QFETCH(bool, nested);

    LinkObjectBin bin;
    link_object_ptr<QObject> object(new QObject, ReleaseToBin{&bin});
    QPointer<QObject> watch = object.get();
    int heard = 0;
    bool alive_after_inner = false;
    bool alive_after_handling = false;
    connect(object.get(), &QObject::objectNameChanged, this, [&] {
        if (++heard > 1)
            return;
        {
            LinkObjectBin::Handling handling(bin);
            {
                std::optional<LinkObjectBin::Handling> inner;
                if (nested)
                    inner.emplace(bin);
                QObject *released = object.get();
                object.reset();
                if (watch.isNull())
                    return;
                // Cut off: its signals reach no receiver any more.
                released->setObjectName(QStringLiteral("after the release"));
            }
            run_deferred_deletions(); // the inner handling's end deletes nothing
            alive_after_inner = !watch.isNull();
        }
        alive_after_handling = !watch.isNull();
    });

    watch->setObjectName(QStringLiteral("ready"));
    QCOMPARE(heard, 1);
    QVERIFY2(alive_after_inner, "deleted at the release, or while a handling was still going on");
    QVERIFY2(alive_after_handling, "deleted inside its own signal");
    QVERIFY(!watch.isNull());
    run_deferred_deletions();
    QVERIFY(watch.isNull());
}

QTEST_GUILESS_MAIN(tst_link_object_bin)
#include "tst_link_object_bin.moc"
