// Topology commands: the Submit button's connectivity rule and what reaches the device over
// the serial link, and the grid rebuilt from layout replies.
#include "support/clicks.h"
#include "support/serial_session.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <iostream>
#include <memory>
#include <sstream>

namespace {

using Position = std::pair<int, int>;
using Layout = QList<Position>; // channels 1 to 4

const Layout top_row{{0, 0}, {0, 1}, {0, 2}, {0, 3}};
const QByteArray top_row_command = "//FF01B01FF02B02FF03B03FF04B04";

// Where each channel stands in the model, channel 1 first, and what the table shows there.
QStringList describe_grid(const QList<LayoutCell> &cells, const QTableWidget *table)
{
    QStringList lines;
    for (int channel = 1; channel <= 4; ++channel) {
        const QString label = QStringLiteral("Channel %1").arg(channel);
        for (const LayoutCell &cell : cells) {
            if (cell.text != label)
                continue;
            const QTableWidgetItem *item = table->item(cell.row, cell.column);
            lines << QStringLiteral("%1 at %2,%3: %4")
                         .arg(label)
                         .arg(cell.row)
                         .arg(cell.column)
                         .arg(item ? item->text().replace('\n', '|') : QStringLiteral("no item"));
        }
    }
    return lines;
}

QStringList describe_layout(const Layout &layout)
{
    QStringList lines;
    for (int channel = 1; channel <= 4; ++channel) {
        const Position p = layout[channel - 1];
        lines << QStringLiteral("Channel %1 at %2,%3: Channel %1")
                     .arg(channel)
                     .arg(p.first)
                     .arg(p.second);
    }
    return lines;
}

int occupied_cells(const QTableWidget *table)
{
    int count = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column)
            count += table->item(row, column) ? 1 : 0;
    }
    return count;
}

template <typename Call> std::string captured_stdout(Call &&call)
{
    std::ostringstream out;
    std::streambuf *previous = std::cout.rdbuf(out.rdbuf());
    try {
        call();
    } catch (...) {
        std::cout.rdbuf(previous);
        throw;
    }
    std::cout.rdbuf(previous);
    return out.str();
}

} // namespace

class TestTopology : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void connected_layout_is_sent_data();
    void connected_layout_is_sent();
    void submit_with_two_active_ports_data();
    void submit_with_two_active_ports();
    void disconnected_layout_is_refused_data();
    void disconnected_layout_is_refused();
    void layout_reply_rebuilds_the_grid_data();
    void layout_reply_rebuilds_the_grid();
    void unusable_layout_reply_keeps_the_grid_data();
    void unusable_layout_reply_keeps_the_grid();
    void layout_from_the_receive_buffer_data();
    void layout_from_the_receive_buffer();

private:
    void place(const Layout &layout);
    void set_ports_index(int index);
    void submit();
    QList<QByteArray> commands_after_pause(int ms = 300);

    std::unique_ptr<SerialSession> session;
};

void TestTopology::initTestCase()
{
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    QVERIFY(session->wait_for_queries());
    // After the start-up replies have been taken in, the device goes quiet: its save notice
    // would otherwise make the program query the layout and rebuild the grid mid-test.
    QTest::qWait(1500);
    QVERIFY(session->sim.fault("silent"));
}

void TestTopology::cleanupTestCase()
{
    session.reset();
}

void TestTopology::init()
{
    set_ports_index(2);
    place(top_row);
    session->probe().controls_live() = true;
    session->ui().pushButtonSubmit->setEnabled(true);
    session->driver.clear_messages();
    session->forget_commands();
}

void TestTopology::place(const Layout &layout)
{
    session->probe().place_channels(layout[0], layout[1], layout[2], layout[3]);
}

// Selects the active-ports item as reply parsing does: without a command, grid recoloured.
void TestTopology::set_ports_index(int index)
{
    MainWindowProbe probe = session->probe();
    const bool live = probe.controls_live();
    probe.controls_live() = false;
    session->ui().comboBox_Select_active_port->setCurrentIndex(index);
    probe.apply_active_ports(index);
    probe.controls_live() = live;
}

void TestTopology::submit()
{
    QVERIFY(click_button(session->ui().pushButtonSubmit));
}

// What the device received, without the layout queries its save notice may trigger.
QList<QByteArray> TestTopology::commands_after_pause(int ms)
{
    QTest::qWait(ms);
    QList<QByteArray> commands = session->sim.commands();
    commands.removeAll("//BP");
    return commands;
}

void TestTopology::connected_layout_is_sent_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("start-up top row") << top_row << top_row_command;
    QTest::newRow("chain, sum 6") << Layout{{0, 0}, {0, 1}, {1, 1}, {1, 2}}
                                  << QByteArray("//FF01B01FF02B02FF03B06FF04B07");
    QTest::newRow("branch, sum 6")
        << Layout{{0, 0}, {0, 1}, {0, 2}, {1, 1}} << QByteArray("//FF01B01FF02B02FF03B03FF04B06");
    QTest::newRow("square, sum 8")
        << Layout{{2, 2}, {2, 3}, {3, 2}, {3, 3}} << QByteArray("//FF01B11FF02B12FF03B15FF04B16");
    QTest::newRow("column 0") << Layout{{0, 0}, {1, 0}, {2, 0}, {3, 0}}
                              << QByteArray("//FF01B01FF02B05FF03B09FF04B13");
    QTest::newRow("channels reversed")
        << Layout{{0, 3}, {0, 2}, {0, 1}, {0, 0}} << QByteArray("//FF01B04FF02B03FF03B02FF04B01");
}

void TestTopology::connected_layout_is_sent()
{
    QFETCH(Layout, layout);
    QFETCH(QByteArray, expected);

    place(layout);
    submit();

    QCOMPARE(session->driver.messages(), QStringList{"Display topology has been updated"});
    QCOMPARE(session->driver.message_icons(), QList<int>{QMessageBox::Information});
    QVERIFY(session->sim.wait_for_commands(1));
    // All four ports were already active: no port command around the layout.
    QCOMPARE(commands_after_pause(), QList<QByteArray>{expected});
    QVERIFY(session->sim.raw().startsWith(expected + '\r'));
    QCOMPARE(session->ui().comboBox_Select_active_port->currentIndex(), 2);
}

void TestTopology::submit_with_two_active_ports_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<QList<QByteArray>>("expected");

    QTest::newRow("live: all ports for the layout, then back")
        << true << QList<QByteArray>{"//D4", top_row_command, "//D2"};
    // Grey cells are still encoded under their own channels.
    QTest::newRow("not live: the layout alone") << false << QList<QByteArray>{top_row_command};
}

void TestTopology::submit_with_two_active_ports()
{
    QFETCH(bool, live);
    QFETCH(QList<QByteArray>, expected);

    set_ports_index(0);
    session->probe().controls_live() = live;
    session->forget_commands();
    submit();

    QVERIFY(session->sim.wait_for_commands(expected.size()));
    QCOMPARE(commands_after_pause(), expected);
    QCOMPARE(session->ui().comboBox_Select_active_port->currentIndex(), 0);
    QCOMPARE(session->probe().saved_active_ports_index(), 0);
    const QTableWidget *table = session->ui().tableWidget;
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Channel 3\nINACTIVE"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Channel 4\nINACTIVE"));
    QCOMPARE(table->item(0, 3)->background().color(), QColor(Qt::gray));
    QVERIFY(session->probe().write_enabled());
}

void TestTopology::disconnected_layout_is_refused_data()
{
    QTest::addColumn<Layout>("layout");

    QTest::newRow("corner apart, sum 4") << Layout{{0, 0}, {0, 1}, {0, 2}, {1, 3}};
    QTest::newRow("two pairs apart, sum 4") << Layout{{0, 0}, {0, 1}, {3, 2}, {3, 3}};
    QTest::newRow("diagonal only, sum 0") << Layout{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
}

void TestTopology::disconnected_layout_is_refused()
{
    QFETCH(Layout, layout);

    set_ports_index(0);
    place(layout);
    const QStringList placed =
        describe_grid(session->probe().layout_cells(), session->ui().tableWidget);
    QCOMPARE(placed.size(), 4);
    session->forget_commands();
    submit();

    QCOMPARE(session->driver.messages(), QStringList{"Failed to update, connect all displays"});
    QCOMPARE(session->driver.message_icons(), QList<int>{QMessageBox::Warning});
    // Not even the port command: the active-ports setting is not touched.
    QCOMPARE(commands_after_pause(), QList<QByteArray>());
    QCOMPARE(session->ui().comboBox_Select_active_port->currentIndex(), 0);
    // The grid keeps the refused layout, cell for cell.
    QCOMPARE(describe_grid(session->probe().layout_cells(), session->ui().tableWidget), placed);
    QCOMPARE(occupied_cells(session->ui().tableWidget), 4);
}

void TestTopology::layout_reply_rebuilds_the_grid_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Layout>("expected");

    QTest::newRow("second row") << QByteArray("//FF01B05FF02B06FF03B07FF04B08")
                                << Layout{{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    QTest::newRow("any order, line end") << QByteArray("//FF04B16FF03B01FF02B13FF01B04\r\n")
                                         << Layout{{0, 3}, {3, 0}, {0, 0}, {3, 3}};
    QTest::newRow("after other lines")
        << QByteArray("Saving horizontal dimension as 2\n//FF01B06FF02B07FF03B10FF04B11\n")
        << Layout{{1, 1}, {1, 2}, {2, 1}, {2, 2}};
}

void TestTopology::layout_reply_rebuilds_the_grid()
{
    QFETCH(QByteArray, reply);
    QFETCH(Layout, expected);

    MainWindowProbe probe = session->probe();
    probe.layout_reply_text() = reply.toStdString();
    probe.update_layout_from_reply();

    QCOMPARE(describe_grid(probe.layout_cells(), session->ui().tableWidget),
             describe_layout(expected));
    QCOMPARE(occupied_cells(session->ui().tableWidget), 4);
    QCOMPARE(commands_after_pause(50), QList<QByteArray>());
}

void TestTopology::unusable_layout_reply_keeps_the_grid_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("fails"); // the update raises, for the full update's retry
    QTest::addColumn<QString>("printed");

    const QString invalid = "Invalid argument: stoi\n";
    QTest::newRow("unreadable 0F")
        << QByteArray("//FF01B05FF02B06FF03B0FFF04B08") << false << invalid;
    QTest::newRow("cell 17") << QByteArray("//FF01B05FF02B17FF03B07FF04B08") << false << "";
    QTest::newRow("cell 00") << QByteArray("//FF01B00FF02B06FF03B07FF04B08") << false << "";
    QTest::newRow("empty reply") << QByteArray() << false << invalid.repeated(4);
    QTest::newRow("key missing") << QByteArray("//FF01B05FF02B06FF03B07") << true << "";
    QTest::newRow("short last code") << QByteArray("//FF01B05FF02B06FF03B07FF04B8\n") << true << "";
}

void TestTopology::unusable_layout_reply_keeps_the_grid()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, fails);
    QFETCH(QString, printed);

    MainWindowProbe probe = session->probe();
    probe.layout_reply_text() = reply.toStdString();
    bool raised = false;
    const std::string out = captured_stdout([&] {
        try {
            probe.update_layout_from_reply();
        } catch (const std::out_of_range &) {
            raised = true;
        }
    });

    QCOMPARE(raised, fails);
    QCOMPARE(QString::fromStdString(out), printed);
    QCOMPARE(describe_grid(probe.layout_cells(), session->ui().tableWidget),
             describe_layout(top_row));
    QCOMPARE(occupied_cells(session->ui().tableWidget), 4);
}

void TestTopology::layout_from_the_receive_buffer_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<Layout>("expected");

    QTest::newRow("layout after the save notice")
        << "Saving horizontal dimension as 4\nSaving vertical dimension as 1\n"
           "//FF01B09FF02B10FF03B11FF04B12\n"
        << Layout{{2, 0}, {2, 1}, {2, 2}, {2, 3}};
    QTest::newRow("cut short: grid kept")
        << "Saving horizontal dimension as 4\n//FF01B09FF02B10" << top_row;
}

void TestTopology::layout_from_the_receive_buffer()
{
    QFETCH(QString, buffer);
    QFETCH(Layout, expected);

    MainWindowProbe probe = session->probe();
    probe.reply_buffer() = buffer;
    probe.expect_layout_reply() = true;
    probe.set_current_layout_from_buff();

    QCOMPARE(QString::fromStdString(probe.layout_reply_text()), buffer);
    QVERIFY(!probe.expect_layout_reply());
    QCOMPARE(describe_grid(probe.layout_cells(), session->ui().tableWidget),
             describe_layout(expected));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestTopology test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_topology.moc"
