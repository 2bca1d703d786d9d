// What assistive tools and keyboard users get: the connection indicator's state in words,
// a name for every control, and a Tab order that follows the layout.
#include "app/desktop_look.h"
#include "support/accessibility.h"
#include "support/surfaces.h"

#include <QAccessible>
#include <QTableWidget>
#include <QTest>

namespace {

QString accessible_name(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

} // namespace

class tst_accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void every_control_has_a_name_data();
    void every_control_has_a_name();
    void tab_order_follows_the_layout_data();
    void tab_order_follows_the_layout();
    void indicator_says_its_state();
    void layout_cells_move_with_the_keyboard_data();
    void layout_cells_move_with_the_keyboard();

private:
    std::unique_ptr<SerialSession> session;
};

void tst_accessibility::initTestCase()
{
    // The layout the program shows: with the fonts it picks at start.
    adapt_look_to_platform();
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    QVERIFY(session->wait_until_live());
}

void tst_accessibility::cleanupTestCase()
{
    session.reset();
}

void tst_accessibility::every_control_has_a_name_data()
{
    add_surface_rows();
}

void tst_accessibility::every_control_has_a_name()
{
    QFETCH(SurfaceSource, surface);

    const std::shared_ptr<QWidget> root = show_surface(surface, *session);
    const QStringList unnamed = unnamed_controls(root.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(QLatin1Char('\n') + unnamed.join(QLatin1Char('\n'))));
}

void tst_accessibility::tab_order_follows_the_layout_data()
{
    add_surface_rows();
}

void tst_accessibility::tab_order_follows_the_layout()
{
    QFETCH(SurfaceSource, surface);

    const std::shared_ptr<QWidget> root = show_surface(surface, *session);
    const QStringList problems = focus_order_problems(root.get());
    QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
}

void tst_accessibility::indicator_says_its_state()
{
    auto &ui = session->ui();
    QPushButton *indicator = ui.pushButton_Connection_Indicator;
    const QSize size = indicator->size();
    QCOMPARE(accessible_name(indicator), QStringLiteral("Connected"));
    QCOMPARE(indicator->toolTip(), QStringLiteral("Connected"));

    // A refresh keeps the indicator green until the device answers again.
    ui.pushButton_Refresh->click();
    QCOMPARE(accessible_name(indicator), QStringLiteral("Connected"));
    QVERIFY(session->wait_until_live());
    QCOMPARE(accessible_name(indicator), QStringLiteral("Connected"));

    // OFF right after a refresh, before the answer: the link is closed, so not connected.
    ui.pushButton_Refresh->click();
    ui.pushButton_OFF_Connection->click();
    QCOMPARE(accessible_name(indicator), QStringLiteral("Not connected"));
    QCOMPARE(indicator->toolTip(), QStringLiteral("Not connected"));
    QVERIFY(indicator->styleSheet().contains(QLatin1String("red")));

    ui.pushButton_ON_Connection->click();
    QTRY_COMPARE(accessible_name(indicator), QStringLiteral("Connected"));
    QCOMPARE(indicator->toolTip(), QStringLiteral("Connected"));
    QVERIFY(indicator->styleSheet().contains(QLatin1String("green")));
    QCOMPARE(indicator->size(), size);
}

void tst_accessibility::layout_cells_move_with_the_keyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("moved_to");
    QTest::addColumn<QString>("left_at");
    // The start-up layout has the four channels in the top row.
    QTest::newRow("down into an empty cell") << int(Qt::Key_Down) << "1,0"
                                             << "";
    QTest::newRow("onto another channel: undone") << int(Qt::Key_Right) << "0,1"
                                                  << "Channel 1";
    QTest::newRow("off the grid: nothing") << int(Qt::Key_Up) << ""
                                           << "Channel 1";
}

void tst_accessibility::layout_cells_move_with_the_keyboard()
{
    QFETCH(int, key);
    QFETCH(QString, moved_to);
    QFETCH(QString, left_at);
    MainWindowProbe probe = session->probe();
    QTableWidget *table = session->ui().tableWidget;
    session->ui().TopologyAndDisplayBtn->click();
    // The start-up layout again.
    const auto reset_grid = [&] {
        probe.layout_cells().clear();
        table->clearContents();
        probe.init_layout_grid();
    };
    reset_grid();
    table->setFocus();
    table->setCurrentCell(0, 0);

    QTest::keyClick(table, Qt::Key(key), Qt::ControlModifier);
    const auto text_at = [table](int row, int column) {
        const QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QString();
    };
    QCOMPARE(text_at(0, 0), left_at);
    if (left_at.isEmpty()) {
        const QStringList cell = moved_to.split(QLatin1Char(','));
        QCOMPARE(text_at(cell[0].toInt(), cell[1].toInt()), QStringLiteral("Channel 1"));
        // The grid's model follows, as after a drop.
        const auto &cells = probe.layout_cells();
        const auto moved = std::find_if(cells.begin(), cells.end(), [](const LayoutCell &c) {
            return c.text == QLatin1String("Channel 1");
        });
        QVERIFY(moved != cells.end());
        QCOMPARE(QStringLiteral("%1,%2").arg(moved->row).arg(moved->column), moved_to);
    } else {
        QCOMPARE(text_at(0, 1), QStringLiteral("Channel 2"));
    }
    reset_grid();
}

QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
