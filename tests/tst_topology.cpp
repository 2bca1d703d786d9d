// Topology commands: the Submit button's connectivity rule and what reaches the device over
// the serial link, and the grid rebuilt from layout replies.
#include "support/clicks.h"
#include "support/device_check.h"
#include "support/sample_replies.h"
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
const QList<QByteArray> queries = {"//rl", "//??", "//BP"};

// The layout reply of a device that holds this layout.
QByteArray layout_reply(const Layout &layout)
{
    QByteArray text = "//";
    for (int channel = 1; channel <= 4; ++channel) {
        const Position p = layout[channel - 1];
        text += "FF0" + QByteArray::number(channel) + 'B' +
                QByteArray::number(p.first * 4 + p.second + 1).rightJustified(2, '0');
    }
    return text + '\n';
}

// Where each channel's cell stands in the grid, channel 1 first, and what it shows.
QStringList describe_grid(const WindowView &view)
{
    QStringList lines;
    const QTableWidget *table = view.grid();
    for (int channel = 1; channel <= 4; ++channel) {
        const QString label = QStringLiteral("Channel %1").arg(channel);
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                QString text = view.cell_text(row, column);
                if (text != label && !text.startsWith(label + '\n'))
                    continue;
                lines << QStringLiteral("%1 at %2,%3: %4")
                             .arg(label)
                             .arg(row)
                             .arg(column)
                             .arg(text.replace('\n', '|'));
            }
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
    void submit_with_two_active_ports();
    void disconnected_layout_is_refused_data();
    void disconnected_layout_is_refused();
    void layout_reply_rebuilds_the_grid_data();
    void layout_reply_rebuilds_the_grid();
    void unusable_layout_reply_keeps_the_grid_data();
    void unusable_layout_reply_keeps_the_grid();
    void layout_after_the_save_notice_data();
    void layout_after_the_save_notice();

private:
    // Refresh, answered with the typical replies but this port limit and layout reply; then
    // forgets the queries.
    bool answer_refresh(int port_limit, const QByteArray &layout);
    // answer_refresh, and the update from those replies has run.
    bool show(int port_limit, const Layout &layout);
    void submit();
    QList<QByteArray> commands_after_pause(int ms = 300);

    std::unique_ptr<SerialSession> session;
};

void TestTopology::initTestCase()
{
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    QVERIFY(session->wait_for_queries());
    QVERIFY(session->wait_until_live());
    // From here the device is silent and the tests say its replies: its save notice would
    // otherwise make the program query the layout and rebuild the grid mid-test.
    QVERIFY(session->sim.fault("silent"));
}

void TestTopology::cleanupTestCase()
{
    session.reset();
}

void TestTopology::init()
{
    QVERIFY(show(4, top_row));
    session->driver.clear_messages();
    session->forget_commands();
}

bool TestTopology::answer_refresh(int port_limit, const QByteArray &layout)
{
    QPushButton *refresh = session->view().button("pushButton_Refresh");
    // Refresh rests for a while after each click.
    if (!QTest::qWaitFor([refresh] { return refresh->isEnabled(); }, 3000) ||
        !click_button(refresh) || !session->sim.wait_for_commands(3))
        return false;
    std::string settings = typical_settings;
    settings.replace(settings.find("Limit: 3"), 8, "Limit: " + std::to_string(port_limit));
    const QByteArray replies =
        QByteArray::fromStdString(settings) + QByteArray::fromStdString(typical_status) + layout;
    return session->sim.clear() && session->sim.say(replies);
}

bool TestTopology::show(int port_limit, const Layout &layout)
{
    return answer_refresh(port_limit, layout_reply(layout)) && session->view().wait_until_live() &&
           describe_grid(session->view()).size() == 4;
}

void TestTopology::submit()
{
    QVERIFY(click_button(session->view().button("pushButtonSubmit")));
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

    QVERIFY(show(4, layout));
    submit();

    QCOMPARE(session->driver.messages(), QStringList{"Display topology has been updated"});
    QCOMPARE(session->driver.message_icons(), QList<int>{QMessageBox::Information});
    QVERIFY(session->sim.wait_for_commands(1));
    // All four ports were already active: no port command around the layout.
    QCOMPARE(commands_after_pause(), QList<QByteArray>{expected});
    QVERIFY(session->sim.raw().startsWith(expected + '\r'));
    QCOMPARE(session->view().combo("comboBox_Select_active_port")->currentIndex(), 2);
}

void TestTopology::submit_with_two_active_ports()
{
    const QList<QByteArray> expected{"//D4", top_row_command, "//D2"};
    QVERIFY(show(2, top_row));
    session->forget_commands();
    submit();

    QVERIFY(session->sim.wait_for_commands(expected.size()));
    QCOMPARE(commands_after_pause(), expected);
    const WindowView view = session->view();
    QCOMPARE(view.combo("comboBox_Select_active_port")->currentIndex(), 0);
    QCOMPARE(view.cell_text(0, 2), QStringLiteral("Channel 3\nINACTIVE"));
    QCOMPARE(view.cell_text(0, 3), QStringLiteral("Channel 4\nINACTIVE"));
    QCOMPARE(view.grid()->item(0, 3)->background().color(), QColor(Qt::gray));
    // The direct write closed the command gate only for itself.
    session->forget_commands();
    QVERIFY(click_button(view.button("pushButton_Soft_Reset")));
    QVERIFY(session->sim.wait_for_commands(1));
    QCOMPARE(session->sim.commands(), QList<QByteArray>{"//R"});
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

    QVERIFY(show(2, layout));
    const WindowView view = session->view();
    const QStringList placed = describe_grid(view);
    QCOMPARE(placed.size(), 4);
    session->forget_commands();
    submit();

    QCOMPARE(session->driver.messages(), QStringList{"Failed to update, connect all displays"});
    QCOMPARE(session->driver.message_icons(), QList<int>{QMessageBox::Warning});
    // Not even the port command: the active-ports setting is not touched.
    QCOMPARE(commands_after_pause(), QList<QByteArray>());
    QCOMPARE(view.combo("comboBox_Select_active_port")->currentIndex(), 0);
    // The grid keeps the refused layout, cell for cell.
    QCOMPARE(describe_grid(view), placed);
    QCOMPARE(occupied_cells(view.grid()), 4);
}

void TestTopology::layout_reply_rebuilds_the_grid_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Layout>("expected");

    QTest::newRow("second row") << QByteArray("//FF01B05FF02B06FF03B07FF04B08\n")
                                << Layout{{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    QTest::newRow("any order, line end") << QByteArray("//FF04B16FF03B01FF02B13FF01B04\r\n")
                                         << Layout{{0, 3}, {3, 0}, {0, 0}, {3, 3}};
}

void TestTopology::layout_reply_rebuilds_the_grid()
{
    QFETCH(QByteArray, reply);
    QFETCH(Layout, expected);

    QVERIFY(answer_refresh(4, reply));
    QVERIFY(session->view().wait_until_live());

    QCOMPARE(describe_grid(session->view()), describe_layout(expected));
    QCOMPARE(occupied_cells(session->view().grid()), 4);
    QCOMPARE(commands_after_pause(50), QList<QByteArray>());
}

void TestTopology::unusable_layout_reply_keeps_the_grid_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("fails"); // the update fails and queries the device again
    QTest::addColumn<QString>("printed");

    const QString invalid = "Invalid argument: stoi\n";
    QTest::newRow("unreadable 0F")
        << QByteArray("//FF01B05FF02B06FF03B0FFF04B08\n") << false << invalid;
    QTest::newRow("cell 17") << QByteArray("//FF01B05FF02B17FF03B07FF04B08\n") << false << "";
    QTest::newRow("cell 00") << QByteArray("//FF01B00FF02B06FF03B07FF04B08\n") << false << "";
    QTest::newRow("no layout reply") << QByteArray() << true << "";
    QTest::newRow("key missing") << QByteArray("//FF01B05FF02B06FF03B07\n") << true << "";
    QTest::newRow("short last code") << QByteArray("//FF01B05FF02B06FF03B07FF04B8\n") << true << "";
}

void TestTopology::unusable_layout_reply_keeps_the_grid()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, fails);
    QFETCH(QString, printed);

    QVERIFY(answer_refresh(4, reply));
    // The replies are taken a second after they began.
    const std::string out = captured_stdout([] { QTest::qWait(1500); });

    QCOMPARE(session->sim.commands(), fails ? queries : QList<QByteArray>());
    QCOMPARE(QString::fromStdString(out), printed);
    QCOMPARE(describe_grid(session->view()), describe_layout(top_row));
    QCOMPARE(occupied_cells(session->view().grid()), 4);
}

void TestTopology::layout_after_the_save_notice_data()
{
    QTest::addColumn<QByteArray>("notice");
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<Layout>("expected");

    QTest::newRow("layout after the save notice")
        << QByteArray("Saving horizontal dimension as 4\nSaving vertical dimension as 1\n")
        << QByteArray("//FF01B09FF02B10FF03B11FF04B12\n") << Layout{{2, 0}, {2, 1}, {2, 2}, {2, 3}};
    QTest::newRow("cut short: grid kept") << QByteArray("Saving horizontal dimension as 4\n")
                                          << QByteArray("//FF01B09FF02B10") << top_row;
}

void TestTopology::layout_after_the_save_notice()
{
    QFETCH(QByteArray, notice);
    QFETCH(QByteArray, layout);
    QFETCH(Layout, expected);

    // The notice makes the program query the layout; what arrives within a second after it
    // is the reply.
    QVERIFY(session->sim.say(notice));
    QVERIFY(session->sim.wait_for_commands(1));
    QCOMPARE(session->sim.commands(), QList<QByteArray>{"//BP"});
    QVERIFY(session->sim.say(layout));
    QTest::qWait(1500);
    QCOMPARE(describe_grid(session->view()), describe_layout(expected));
    QCOMPARE(occupied_cells(session->view().grid()), 4);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestTopology test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_topology.moc"
