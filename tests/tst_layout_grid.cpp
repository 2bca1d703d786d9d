// The layout grid of the main window: start-up drawing, active-ports colouring, pressing
// cells, real drags taken back into the layout that Submit sends, and refused placements.
#include "device/layout_code.h"
#include "support/clicks.h"
#include "support/file_choice.h"
#include "support/serial_session.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using Position = std::pair<int, int>;

QString describe(int row, int column, QString text, const QBrush &brush)
{
    return QStringLiteral("%1,%2 %3 %4")
        .arg(row)
        .arg(column)
        .arg(text.replace(QLatin1Char('\n'), QLatin1String("|")), brush.color().name());
}

// The table's items as "row,column label #rrggbb" in row-major order, a line break shown as
// "|".
QStringList describe_table(const QTableWidget *table)
{
    QStringList lines;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (const QTableWidgetItem *item = table->item(row, column))
                lines << describe(row, column, item->text(), item->background());
        }
    }
    return lines;
}

const QStringList start_layout{"0,0 Channel 1 #ffff00", "0,1 Channel 2 #00ff00",
                               "0,2 Channel 3 #0000ff", "0,3 Channel 4 #ff0000"};

void send_mouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Drags a cell with the left mouse button as a user does. The drag runs its own event loop
// once the pointer has moved far enough; the drop is sent from a timer inside that loop.
void drag_cell(QTableWidget *table, Position from, Position to)
{
    QWidget *viewport = table->viewport();
    const QPoint start = table->visualRect(table->model()->index(from.first, from.second)).center();
    const QPoint end = table->visualRect(table->model()->index(to.first, to.second)).center();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    auto dropped = std::make_shared<bool>(false);
    QTimer::singleShot(50, viewport, [viewport, end, dropped] {
        send_mouse(viewport, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        send_mouse(viewport, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        *dropped = true;
    });
    const int step = QApplication::startDragDistance() + 1;
    for (int i = 1; i <= 3; ++i)
        send_mouse(viewport, QEvent::MouseMove, start + QPoint(step * i, step * i), Qt::NoButton,
                   Qt::LeftButton);
    // The drop has happened once the timer ran (inside the drag's loop, or here when the drag
    // did not start); then the events it posted.
    if (!QTest::qWaitFor([dropped] { return *dropped; }, 5000))
        qWarning("drag_cell: the drop was never sent");
    QCoreApplication::processEvents();
}

// Clicks Refresh once it takes clicks again, then waits for the update from the replies.
bool refresh(SerialSession &s)
{
    QPushButton *button = s.view().button("pushButton_Refresh");
    return QTest::qWaitFor([button] { return button->isEnabled(); }, 3000) &&
           click_button(button) && s.wait_until_live();
}

const QByteArray top_row_command = "//FF01B01FF02B02FF03B03FF04B04";

const QString selection_style = QStringLiteral(
    "QTableWidget::item:selected { background-color: rgba(%1, 128); border: 5px solid black;} "
    "QTableWidget {background-color: rgb(109, 109, 105); gridline-color: rgb(159, 159, 159);}");

} // namespace

class TestLayoutGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startup_grid_shows_the_top_row();
    void active_ports_colour_the_channels_data();
    void active_ports_colour_the_channels();
    void pressing_a_cell_data();
    void pressing_a_cell();
    void drag_is_taken_into_the_layout_data();
    void drag_is_taken_into_the_layout();
    void save_holds_the_grid_as_shown();
    void placement_is_drawn_with_active_ports();
    void placement_outside_the_grid_is_refused_data();
    void placement_outside_the_grid_is_refused();

private:
    // The user's choice of active ports (an index of the list), sent to the device.
    void choose_ports(int index);
    // What the save button writes.
    QByteArray saved_file();

    std::unique_ptr<SerialSession> session;
    QTableWidget *table = nullptr;
};

void TestLayoutGrid::init()
{
    // The device starts from its factory state: four ports, the channels in the top row.
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    QVERIFY(session->wait_until_live());
    const WindowView view = session->view();
    QVERIFY(click_button(view.button("TopologyAndDisplayBtn")));
    table = view.grid();
    QVERIFY(QTest::qWaitForWindowExposed(&session->window()));
    QVERIFY(table->isVisible());
    session->forget_commands();
}

void TestLayoutGrid::cleanup()
{
    table = nullptr;
    session.reset();
}

void TestLayoutGrid::choose_ports(int index)
{
    QComboBox *ports = session->view().combo("comboBox_Select_active_port");
    if (ports->currentIndex() == index)
        return;
    ports->setCurrentIndex(index);
    const QByteArray command = "//D" + QByteArray::number(index + 2);
    QTRY_VERIFY(session->sim.commands().contains(command));
    session->forget_commands();
}

QByteArray TestLayoutGrid::saved_file()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.txt"));
    session->driver.clear_messages();
    session->driver.then(choose_file(path));
    if (!click_button(session->view().button("pushButton_Create_Settings_File")) ||
        !session->driver.wait_done() ||
        !QTest::qWaitFor([&] { return !session->driver.messages().isEmpty(); }, 3000))
        return {};
    return read_all(path);
}

void TestLayoutGrid::startup_grid_shows_the_top_row()
{
    QCOMPARE(describe_table(table), start_layout);
    for (int column = 0; column < 4; ++column) {
        const QTableWidgetItem *item = table->item(0, column);
        QCOMPARE(item->font().family(), QStringLiteral("Arial"));
        QCOMPARE(item->font().pointSize(), 18);
        QCOMPARE(item->font().weight(), QFont::Bold);
        QCOMPARE(item->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
        QCOMPARE(item->background().style(), Qt::SolidPattern);
    }
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestLayoutGrid::active_ports_colour_the_channels_data()
{
    // Each step is the user's choice in the active-ports list, or -1: Refresh, where the
    // device reports the ports it was last told.
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QStringList>("expected");

    const QString ch1 = "0,0 Channel 1 #ffff00", ch2 = "0,1 Channel 2 #00ff00";
    const QString ch3_on = "0,2 Channel 3 #0000ff", ch4_on = "0,3 Channel 4 #ff0000";
    const QString ch3_off = "0,2 Channel 3|INACTIVE #a0a0a4";
    const QString ch4_off = "0,3 Channel 4|INACTIVE #a0a0a4";
    QTest::newRow("two ports grey 3 and 4")
        << QList<int>{0} << QStringList{ch1, ch2, ch3_off, ch4_off};
    QTest::newRow("two again marks once")
        << QList<int>{0, -1} << QStringList{ch1, ch2, ch3_off, ch4_off};
    QTest::newRow("two then four restores both")
        << QList<int>{0, 2} << QStringList{ch1, ch2, ch3_on, ch4_on};
    QTest::newRow("two then three restores 3")
        << QList<int>{0, 1} << QStringList{ch1, ch2, ch3_on, ch4_off};
    QTest::newRow("three ports grey 4") << QList<int>{1} << QStringList{ch1, ch2, ch3_on, ch4_off};
}

void TestLayoutGrid::active_ports_colour_the_channels()
{
    QFETCH(QList<int>, steps);
    QFETCH(QStringList, expected);

    for (const int step : steps) {
        if (step < 0)
            QVERIFY(refresh(*session));
        else
            choose_ports(step);
    }
    QCOMPARE(describe_table(table), expected);
}

void TestLayoutGrid::pressing_a_cell_data()
{
    QTest::addColumn<int>("ports_index");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("rgb"); // empty: the style sheet stays as it was

    QTest::newRow("channel 4 in red") << 2 << 0 << 3 << "255, 0, 0";
    QTest::newRow("channel 1 in yellow") << 2 << 0 << 0 << "255, 255, 0";
    QTest::newRow("inactive channel 3 in grey") << 0 << 0 << 2 << "160, 160, 164";
    QTest::newRow("empty cell") << 2 << 2 << 2 << QString();
}

void TestLayoutGrid::pressing_a_cell()
{
    QFETCH(int, ports_index);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, rgb);

    choose_ports(ports_index);
    const QString style_before = table->styleSheet();
    const QPoint pos = table->visualRect(table->model()->index(row, column)).center();
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, pos);

    const QModelIndex index = table->model()->index(row, column);
    if (rgb.isEmpty()) {
        QCOMPARE(table->styleSheet(), style_before);
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(!table->dragEnabled());
        QCOMPARE(table->dragDropMode(), QAbstractItemView::NoDragDrop);
        QVERIFY(!table->verticalHeader()->sectionsMovable());
        QVERIFY(!table->selectionModel()->isSelected(index));
    } else {
        QCOMPARE(table->styleSheet(), selection_style.arg(rgb));
        QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(table->dragEnabled());
        QCOMPARE(table->dragDropMode(), QAbstractItemView::InternalMove);
        QVERIFY(table->verticalHeader()->sectionsMovable());
        QVERIFY(table->selectionModel()->isSelected(index));
    }
}

void TestLayoutGrid::drag_is_taken_into_the_layout_data()
{
    QTest::addColumn<int>("ports_index");
    QTest::addColumn<Position>("from");
    QTest::addColumn<Position>("to");
    QTest::addColumn<QStringList>("expected_cells");
    // What Submit then sends: the layout, or nothing with a refusal for a split one.
    QTest::addColumn<QByteArray>("submitted");

    QTest::newRow("channel 2 to an empty cell")
        << 2 << Position{0, 1} << Position{2, 2}
        << QStringList{"0,0 Channel 1 #ffff00", "0,2 Channel 3 #0000ff", "0,3 Channel 4 #ff0000",
                       "2,2 Channel 2 #00ff00"}
        << QByteArray();
    QTest::newRow("inactive channel 3 stays grey")
        << 0 << Position{0, 2} << Position{3, 3}
        << QStringList{"0,0 Channel 1 #ffff00", "0,1 Channel 2 #00ff00", "0,3 Channel 4 #a0a0a4",
                       "3,3 Channel 3 #a0a0a4"}
        << QByteArray();
    QTest::newRow("channel 2 onto channel 3 is undone")
        << 2 << Position{0, 1} << Position{0, 2} << start_layout << top_row_command;
    QTest::newRow("channel 4 onto channel 1 is undone")
        << 2 << Position{0, 3} << Position{0, 0} << start_layout << top_row_command;
}

void TestLayoutGrid::drag_is_taken_into_the_layout()
{
    QFETCH(int, ports_index);
    QFETCH(Position, from);
    QFETCH(Position, to);
    QFETCH(QStringList, expected_cells);
    QFETCH(QByteArray, submitted);

    choose_ports(ports_index);
    drag_cell(table, from, to);

    QStringList expected_table = expected_cells;
    for (QString &line : expected_table) {
        if (line.endsWith("#a0a0a4"))
            line.replace(" #a0a0a4", "|INACTIVE #a0a0a4");
    }
    expected_table.sort(); // row-major, as the table is read
    QCOMPARE(describe_table(table), expected_table);
    // The redraw makes fresh cells in the grid's own font.
    QCOMPARE(table->item(to.first, to.second)->font().pointSize(), 18);

    session->forget_commands();
    session->driver.clear_messages();
    QVERIFY(click_button(session->view().button("pushButtonSubmit")));
    if (submitted.isEmpty()) {
        QCOMPARE(session->driver.messages(), QStringList{"Failed to update, connect all displays"});
        QTest::qWait(300);
        QCOMPARE(session->sim.commands(), QList<QByteArray>());
    } else {
        QCOMPARE(session->driver.messages(), QStringList{"Display topology has been updated"});
        QVERIFY(session->sim.wait_for_commands(1));
        QCOMPARE(session->sim.commands().constFirst(), submitted);
    }
}

// A drag not submitted is what the user means to keep: a save holds the grid as it shows.
void TestLayoutGrid::save_holds_the_grid_as_shown()
{
    choose_ports(1);
    drag_cell(table, {0, 1}, {1, 1});
    QByteArray file = saved_file();
    QVERIFY2(file.contains("\nGrid settings: //FF01B01FF02B06FF03B03FF04B04\n"), file);
    QVERIFY(file.contains("\nCoordinates channel 1: 0 0\nCoordinates channel 2: 1 1\n"));
    QVERIFY(file.contains("\nLimit Ports: //D3\n"));
    QCOMPARE(session->sim.get("layout"), QByteArray("FF01B01FF02B02FF03B03FF04B04"));

    // The next update shows the device's layout over the drag; a save then holds that.
    QVERIFY(refresh(*session));
    QCOMPARE(describe_table(table).size(), 4);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Channel 2"));
    file = saved_file();
    QVERIFY2(file.contains("\nGrid settings: //FF01B01FF02B02FF03B03FF04B04\n"), file);
    QVERIFY(file.contains("\nCoordinates channel 2: 0 1\n"));
}

void TestLayoutGrid::placement_is_drawn_with_active_ports()
{
    QVERIFY(session->sim.set("port_limit", "2"));
    QVERIFY(session->sim.set("layout", "8 7 6 5"));
    QVERIFY(refresh(*session));

    QCOMPARE(describe_table(table),
             QStringList({"1,0 Channel 4|INACTIVE #a0a0a4", "1,1 Channel 3|INACTIVE #a0a0a4",
                          "1,2 Channel 2 #00ff00", "1,3 Channel 1 #ffff00"}));
}

void TestLayoutGrid::placement_outside_the_grid_is_refused_data()
{
    // The window keeping its grid for such a layout reply: tst_topology.
    QTest::addColumn<Position>("bad");

    QTest::newRow("unreadable (-1, -1)") << Position{-1, -1};
    QTest::newRow("row below the grid") << Position{4, 0};
    QTest::newRow("column left of the grid") << Position{0, -1};
    QTest::newRow("column right of the grid") << Position{2, 4};
}

void TestLayoutGrid::placement_outside_the_grid_is_refused()
{
    QFETCH(Position, bad);
    QVERIFY(is_showable_layout({Position{1, 0}, Position{1, 1}, Position{1, 2}, Position{1, 3}}));
    QVERIFY(!is_showable_layout({Position{1, 0}, Position{1, 1}, Position{1, 2}, bad}));
}

int main(int argc, char *argv[])
{
    // The offscreen platform drops every drag at once; the minimal one runs the toolkit's own
    // drag loop, so the drag tests go through the table's real drop handling.
    qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication app(argc, argv);
    TestLayoutGrid test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layout_grid.moc"
