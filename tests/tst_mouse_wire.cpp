// Custom mouse movement settings and resolution lists on the wire: what the simulator receives
// for a submit and a list choice, and that refused or program-made changes send nothing.
#include "support/clicks.h"
#include "support/serial_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>

namespace {

// A command the device ignores: whatever the program sent before it has arrived once it has.
const QByteArray sync_marker = "//sync";

// Started, with the start-up replies settled and four custom items of our own listed.
bool prepare(SerialSession &s)
{
    // Once the full update from the start-up replies has run, nothing more changes the page.
    if (!s.start() || !s.wait_for_queries() || !s.wait_until_live())
        return false;
    MainWindowProbe probe = s.probe();
    probe.remove_custom_resolution_items();
    probe.controls_live() = false;
    for (const char *name : {"ONE", "TWO", "THREE", "TOP"})
        probe.add_custom_resolution_items(std::string("010 010 ") + name, 8);
    probe.controls_live() = true;
    probe.custom_submit_ready() = true;
    s.ui().pushButton_Submit_Custom_Mouse_Movement_Settings->setEnabled(true);
    s.driver.clear_messages();
    return s.sim.clear();
}

// The commands received before the marker; fails the caller when it never arrives.
bool commands_before_marker(SerialSession &s, QList<QByteArray> *before)
{
    std::string marker = sync_marker.toStdString();
    s.probe().send_command(marker);
    if (!QTest::qWaitFor([&] { return s.sim.commands().contains(sync_marker); }, 3000))
        return false;
    const QList<QByteArray> all = s.sim.commands();
    *before = all.mid(0, all.indexOf(sync_marker));
    return true;
}

void submit(SerialSession &s, int slot_index, const QString &name, const QString &x,
            const QString &y)
{
    Ui::XNT_Mobile_Setter_UI &ui = s.ui();
    ui.comboBox_number_of_setting->setCurrentIndex(slot_index);
    ui.lineEdit_Mouse_Movement_Name->setText(name);
    ui.lineEdit_Mouse_Movement_X->setText(x);
    ui.lineEdit_Mouse_Movement_Y->setText(y);
    QVERIFY(click_button(ui.pushButton_Submit_Custom_Mouse_Movement_Settings));
}

QStringList item_texts(SerialSession &s, int index)
{
    QStringList texts;
    for (QComboBox *list : s.probe().resolution_combos())
        texts << list->itemText(index);
    return texts;
}

} // namespace

class TestMouseWire : public QObject
{
    Q_OBJECT

private slots:
    void list_choice_sends_its_resolution_data();
    void list_choice_sends_its_resolution();
    void program_made_list_changes_send_nothing_data();
    void program_made_list_changes_send_nothing();
    void submit_sends_renames_and_refreshes();
    void long_name_is_cut_on_the_wire();
    void refused_input_sends_nothing_data();
    void refused_input_sends_nothing();
};

void TestMouseWire::list_choice_sends_its_resolution_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("channel 1, 1080p") << 1 << 0 << QByteArray("//CE 1 1");
    QTest::newRow("channel 2, 4K") << 2 << 1 << QByteArray("//CE 2 2");
    QTest::newRow("channel 4, 1920x4320") << 4 << 8 << QByteArray("//CE 4 9");
    QTest::newRow("channel 3, custom C1") << 3 << 9 << QByteArray("//CE 3 10");
    QTest::newRow("channel 3, custom C4") << 3 << 12 << QByteArray("//CE 3 13");
}

void TestMouseWire::list_choice_sends_its_resolution()
{
    QFETCH(int, channel);
    QFETCH(int, index);
    QFETCH(QByteArray, command);
    SerialSession s;
    QVERIFY(prepare(s));
    QComboBox *list = s.probe().resolution_combos()[channel - 1];
    s.probe().controls_live() = false;
    list->setCurrentIndex(index == 0 ? 1 : 0);
    s.probe().controls_live() = true;

    list->setCurrentIndex(index);
    QList<QByteArray> sent;
    QVERIFY(commands_before_marker(s, &sent));
    QCOMPARE(sent, QList<QByteArray>{command});
    QCOMPARE(s.sim.raw(), command + '\r' + sync_marker + '\r');
}

void TestMouseWire::program_made_list_changes_send_nothing_data()
{
    QTest::addColumn<bool>("by_removal");
    QTest::newRow("flag cleared") << false;
    QTest::newRow("custom items removed under a selection") << true;
}

void TestMouseWire::program_made_list_changes_send_nothing()
{
    QFETCH(bool, by_removal);
    SerialSession s;
    QVERIFY(prepare(s));
    MainWindowProbe probe = s.probe();
    if (by_removal) {
        probe.controls_live() = false;
        probe.resolution_combos()[2]->setCurrentIndex(12);
        probe.controls_live() = true;
        probe.remove_custom_resolution_items();
        QVERIFY(probe.resolution_combos()[2]->currentIndex() < 9);
        QVERIFY(probe.controls_live());
    } else {
        probe.controls_live() = false;
        for (QComboBox *list : probe.resolution_combos())
            list->setCurrentIndex(5);
    }
    QList<QByteArray> sent;
    QVERIFY(commands_before_marker(s, &sent));
    QCOMPARE(sent, QList<QByteArray>());
}

void TestMouseWire::submit_sends_renames_and_refreshes()
{
    SerialSession s;
    QVERIFY(prepare(s));
    QElapsedTimer clock;
    clock.start();
    submit(s, 2, "Fast", "200", "300");
    QCOMPARE(item_texts(s, 11), QStringList(4, "Fast"));
    QVERIFY(!s.probe().custom_submit_ready());
    // Before the update that follows the refresh, a second submit is ignored.
    submit(s, 0, "Other", "5", "6");
    QVERIFY(s.driver.messages().isEmpty());

    QVERIFY(s.sim.wait_for_commands(1));
    QTest::qWait(500);
    QCOMPARE(s.sim.raw(), QByteArray("//MM C3 200 300 Fast \r"));
    QVERIFY(s.sim.wait_for_commands(4, 3000));
    QVERIFY(clock.elapsed() >= 800);
    QCOMPARE(s.sim.commands().mid(0, 4),
             QList<QByteArray>({"//MM C3 200 300 Fast ", "//rl", "//??", "//BP"}));
}

void TestMouseWire::long_name_is_cut_on_the_wire()
{
    SerialSession s;
    QVERIFY(prepare(s));
    const QString name(5000, u'n');
    submit(s, 0, name, "200", "300");
    QVERIFY(s.driver.messages().isEmpty());
    QList<QByteArray> sent;
    QVERIFY(commands_before_marker(s, &sent));
    QCOMPARE(sent, QList<QByteArray>{"//MM C1 200 300 " + QByteArray(99 - 16, 'n')});
    QCOMPARE(item_texts(s, 9), QStringList(4, name));
}

void TestMouseWire::refused_input_sends_nothing_data()
{
    // Custom items C1..C4: ONE, TWO, THREE, TOP; the slot edited is C1.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << ""
                                << "200"
                                << "300"
                                << "Enter name of setting";
    QTest::newRow("empty Y") << "Quick"
                             << "200"
                             << ""
                             << "Enter Y for setting";
    QTest::newRow("X 0") << "Quick"
                         << "0"
                         << "300"
                         << "Mouse Speed Range is between 1-500";
    QTest::newRow("Y not a number") << "Quick"
                                    << "200"
                                    << "abc"
                                    << "Mouse Speed Range is between 1-500";
    QTest::newRow("4k taken by a fixed item") << "4k"
                                              << "200"
                                              << "300"
                                              << "This custom name already exists";
    QTest::newRow("name of another slot") << "top"
                                          << "200"
                                          << "300"
                                          << "This custom name already exists";
}

void TestMouseWire::refused_input_sends_nothing()
{
    QFETCH(QString, name);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, message);
    SerialSession s;
    QVERIFY(prepare(s));
    submit(s, 0, name, x, y);
    QCOMPARE(s.driver.messages(), QStringList{message});
    QCOMPARE(s.driver.message_icons(), QList<int>{int(QMessageBox::Warning)});
    QVERIFY(s.probe().custom_submit_ready());
    QCOMPARE(item_texts(s, 9), QStringList(4, "ONE"));
    QList<QByteArray> sent;
    QVERIFY(commands_before_marker(s, &sent));
    QCOMPARE(sent, QList<QByteArray>());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestMouseWire test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mouse_wire.moc"
