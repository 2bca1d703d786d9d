// Custom mouse movement settings and resolution lists on the wire: what the simulator receives
// for a submit and a list choice, and that refused or program-made changes send nothing.
#include "support/clicks.h"
#include "support/device_check.h"
#include "support/serial_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>

namespace {

// Soft Reset's command, which the simulated device ignores, is the marker: whatever the program
// sent before it has arrived once it has.
const QByteArray sync_marker = "//R";

const QList<QByteArray> queries = {"//rl", "//??", "//BP"};

// Clicks Refresh once it takes clicks again (it rests for a while after each click).
bool refresh(SerialSession &s)
{
    QPushButton *button = s.view().button("pushButton_Refresh");
    return QTest::qWaitFor([button] { return button->isEnabled(); }, 3000) && click_button(button);
}

// Started, with the start-up replies settled and four custom slots of our own listed.
bool prepare(SerialSession &s)
{
    if (!s.start() || !s.wait_for_queries() || !s.wait_until_live())
        return false;
    if (!s.sim.set("slot", "1 10 10 ONE") || !s.sim.set("slot", "2 10 10 TWO") ||
        !s.sim.set("slot", "3 10 10 THREE") || !s.sim.set("slot", "4 10 10 TOP") || !refresh(s))
        return false;
    // Once the update from these replies has run, nothing more changes the page.
    const WindowView view = s.view();
    if (!QTest::qWaitFor([&] { return view.live() && device_mismatch(view, s.sim).isEmpty(); },
                         8000))
        return false;
    s.driver.clear_messages();
    return s.sim.clear();
}

// The commands received before the marker; fails the caller when it never arrives.
bool commands_before_marker(SerialSession &s, QList<QByteArray> *before)
{
    const qsizetype earlier = s.sim.commands().count(sync_marker);
    if (!click_button(s.view().button("pushButton_Soft_Reset")))
        return false;
    if (!QTest::qWaitFor([&] { return s.sim.commands().count(sync_marker) > earlier; }, 3000))
        return false;
    const QList<QByteArray> all = s.sim.commands();
    *before = all.mid(0, all.lastIndexOf(sync_marker));
    return true;
}

void submit(SerialSession &s, int slot_index, const QString &name, const QString &x,
            const QString &y)
{
    const WindowView view = s.view();
    view.combo("comboBox_number_of_setting")->setCurrentIndex(slot_index);
    view.line_edit("lineEdit_Mouse_Movement_Name")->setText(name);
    view.line_edit("lineEdit_Mouse_Movement_X")->setText(x);
    view.line_edit("lineEdit_Mouse_Movement_Y")->setText(y);
    QVERIFY(click_button(view.button("pushButton_Submit_Custom_Mouse_Movement_Settings")));
}

QStringList item_texts(SerialSession &s, int index)
{
    QStringList texts;
    for (QComboBox *list : s.view().resolution_lists())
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
    void submit_sends_renames_and_refreshes_data();
    void submit_sends_renames_and_refreshes();
    void long_name_is_cut_on_the_wire();
    void refused_input_sends_nothing_data();
    void refused_input_sends_nothing();
    void page_shown_after_the_update();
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
    QTest::newRow("channel 2, custom C2") << 2 << 10 << QByteArray("//CE 2 11");
    QTest::newRow("channel 3, custom C4") << 3 << 12 << QByteArray("//CE 3 13");
}

void TestMouseWire::list_choice_sends_its_resolution()
{
    QFETCH(int, channel);
    QFETCH(int, index);
    QFETCH(QByteArray, command);
    SerialSession s;
    QVERIFY(prepare(s));
    QComboBox *list = s.view().resolution_lists()[channel - 1];
    // Away first, so that the row's item is a change; what that sends is forgotten.
    list->setCurrentIndex(index == 0 ? 1 : 0);
    QList<QByteArray> sent;
    QVERIFY(commands_before_marker(s, &sent));
    QVERIFY(s.sim.clear());

    list->setCurrentIndex(index);
    QVERIFY(commands_before_marker(s, &sent));
    QCOMPARE(sent, QList<QByteArray>{command});
    QCOMPARE(s.sim.raw(), command + '\r' + sync_marker + '\r');
}

void TestMouseWire::program_made_list_changes_send_nothing_data()
{
    QTest::addColumn<bool>("by_removal");
    QTest::newRow("lists set from the device's replies") << false;
    QTest::newRow("custom items removed under a selection") << true;
}

void TestMouseWire::program_made_list_changes_send_nothing()
{
    QFETCH(bool, by_removal);
    SerialSession s;
    QVERIFY(prepare(s));
    const WindowView view = s.view();
    QList<QByteArray> sent;
    if (by_removal) {
        QComboBox *third = view.resolution_lists()[2];
        third->setCurrentIndex(12);
        QVERIFY(commands_before_marker(s, &sent));
        // The device stays silent after the refresh: the custom items stay out.
        QVERIFY(s.sim.fault("silent"));
        QVERIFY(s.sim.clear());
        QVERIFY(refresh(s));
        QVERIFY(third->currentIndex() < 9);
        QCOMPARE(third->count(), 9);
    } else {
        for (int channel = 1; channel <= 4; ++channel)
            QVERIFY(s.sim.set("resolution", QByteArray::number(channel) + " 6"));
        QVERIFY(s.sim.clear());
        QVERIFY(refresh(s));
        QTRY_VERIFY_WITH_TIMEOUT(view.live() && device_mismatch(view, s.sim).isEmpty(), 8000);
    }
    QVERIFY(commands_before_marker(s, &sent));
    QCOMPARE(sent, queries);
    if (by_removal) {
        // The lists take the user's choices again.
        QVERIFY(s.sim.clear());
        view.resolution_lists()[2]->setCurrentIndex(5);
        QVERIFY(commands_before_marker(s, &sent));
        QCOMPARE(sent, QList<QByteArray>{"//CE 3 6"});
    }
}

void TestMouseWire::submit_sends_renames_and_refreshes_data()
{
    QTest::addColumn<bool>("with_custom_items");
    QTest::newRow("custom items listed") << true;
    // After a refresh the silent device never answered: the lists lack the custom items.
    QTest::newRow("no custom items") << false;
}

void TestMouseWire::submit_sends_renames_and_refreshes()
{
    QFETCH(bool, with_custom_items);
    SerialSession s;
    QVERIFY(prepare(s));
    const WindowView view = s.view();
    if (!with_custom_items) {
        QVERIFY(s.sim.fault("silent"));
        QVERIFY(refresh(s));
        QCOMPARE(view.resolution_lists()[0]->count(), 9);
        QVERIFY(s.sim.wait_for_commands(3));
        QVERIFY(s.sim.clear());
    }
    // Choosing a slot shows its text in the fields.
    view.combo("comboBox_number_of_setting")->setCurrentIndex(2);
    QCOMPARE(view.line_edit("lineEdit_Mouse_Movement_X")->text(), QStringLiteral("010"));
    QCOMPARE(view.line_edit("lineEdit_Mouse_Movement_Y")->text(), QStringLiteral("010"));
    QCOMPARE(view.line_edit("lineEdit_Mouse_Movement_Name")->text(), QStringLiteral("THREE"));

    QElapsedTimer clock;
    clock.start();
    submit(s, 2, "Fast", "200", "300");
    const QStringList renamed = with_custom_items ? QStringList(4, "Fast") : QStringList(4, "");
    QCOMPARE(item_texts(s, 11), renamed);
    // Before the update that follows the refresh, a second submit is ignored.
    submit(s, 0, "Other", "5", "6");
    QCOMPARE(item_texts(s, 11), renamed);
    QVERIFY(s.driver.messages().isEmpty());

    QVERIFY(s.sim.wait_for_commands(1));
    QTest::qWait(500);
    QCOMPARE(s.sim.raw(), QByteArray("//MM C3 200 300 Fast \r"));
    QVERIFY(s.sim.wait_for_commands(4, 3000));
    QVERIFY(clock.elapsed() >= 800);
    QCOMPARE(s.sim.commands().mid(0, 4), QList<QByteArray>{"//MM C3 200 300 Fast "} + queries);
    // The refresh removes the custom items for the update to put back.
    QCOMPARE(view.resolution_lists()[0]->count(), 9);
    QCOMPARE(item_texts(s, 8), QStringList(4, "1920x4320"));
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
    QCOMPARE(item_texts(s, 9), QStringList(4, "ONE"));
    QList<QByteArray> sent;
    QVERIFY(commands_before_marker(s, &sent));
    QCOMPARE(sent, QList<QByteArray>());
    // A refusal does not hold the button: the next valid submit goes out.
    QVERIFY(s.sim.clear());
    submit(s, 0, "Quick", "200", "300");
    QVERIFY(commands_before_marker(s, &sent));
    QCOMPARE(sent, QList<QByteArray>{"//MM C1 200 300 Quick "});
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestMouseWire test;
    return QTest::qExec(&test, argc, argv);
}

// The mouse speed page, hidden while the device's update came in, shows what the device holds
// once shown, and its controls follow the connection.
void TestMouseWire::page_shown_after_the_update()
{
    SerialSession s;
    QVERIFY(s.start());
    QVERIFY(s.wait_for_queries());
    KM_Configuration_Tool_Quorin &window = s.window();
    const DeviceSession &device = window.session();
    auto *km_control = window.findChild<QComboBox *>(QStringLiteral("comboBox_KM_Control"));
    QVERIFY(km_control);
    QVERIFY(QTest::qWaitFor(
        [&] { return device.connected() && !device.update_pending() && km_control->isEnabled(); },
        8000));

    const WindowView view = s.view();
    QVERIFY(!view.find("page_2")->isVisible());
    QVERIFY(click_button(view.button("pushButton_Mouse_Speed_Settings")));
    QList<QWidget *> page_controls{view.button("pushButton_Submit_Custom_Mouse_Movement_Settings")};
    for (QComboBox *list : view.resolution_lists())
        page_controls << list;
    for (QWidget *control : std::as_const(page_controls))
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    QCOMPARE(device_mismatch(view, s.sim), QString());

    QVERIFY(s.sim.clear());
    view.resolution_lists()[1]->setCurrentIndex(4);
    QList<QByteArray> sent;
    QVERIFY(commands_before_marker(s, &sent));
    QCOMPARE(sent, QList<QByteArray>{"//CE 2 5"});
}

#include "tst_mouse_wire.moc"
