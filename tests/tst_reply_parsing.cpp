// The device's replies in the window: its texts on the pages, the full update with its retry
// rule and the terminal, through the simulated device on the serial port.
#include "device/device_rules.h"
#include "support/clicks.h"
#include "support/device_check.h"
#include "support/file_choice.h"
#include "support/modal_driver.h"
#include "support/sample_replies.h"
#include "support/sample_settings.h"
#include "support/sim_client.h"
#include "support/window_view.h"

#include <QComboBox>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Channels greyed on the grid, or shown as inactive.
int inactive_channels(const WindowView &view)
{
    int n = 0;
    for (int row = 0; row < view.grid()->rowCount(); ++row) {
        for (int column = 0; column < view.grid()->columnCount(); ++column) {
            const QTableWidgetItem *item = view.grid()->item(row, column);
            if (item && item->text().startsWith(QLatin1String("Channel")) &&
                (item->text().contains(QLatin1String("INACTIVE")) ||
                 item->background() == QBrush(Qt::gray)))
                ++n;
        }
    }
    return n;
}

} // namespace

Q_DECLARE_METATYPE(std::string)

class TestReplyParsing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void detect_connection_data();
    void detect_connection();
    void settings_reply_sets_every_control();
    void settings_reply_takes_a_slot_without_a_name();
    void port_limit_out_of_range_data();
    void port_limit_out_of_range();
    void failed_update_adds_no_custom_names_data();
    void failed_update_adds_no_custom_names();
    void full_update_retries_five_times_then_reports();
    void reply_missing_a_key_shows_and_saves_the_rest();

    void terminal_appends_like_resetting_data();
    void terminal_appends_like_resetting();
    void terminal_history_is_bounded();

private:
    // The window on the serial method, its device silent: what the device answers is the
    // test's own text (say()). False when the simulator cannot be reached.
    bool start_silent();
    bool start_live();
    WindowView view() { return WindowView(*window); }
    // What the save button writes.
    QByteArray saved_file();

    SimClient sim;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
};

void TestReplyParsing::initTestCase()
{
    if (qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1"))
        QFAIL("not inside scripts/ns-run: refusing to open a serial port");
}

void TestReplyParsing::cleanup()
{
    window.reset();
    driver.reset();
}

bool TestReplyParsing::start_silent()
{
    if (!sim.reset() || !sim.fault("silent"))
        return false;
    driver = std::make_unique<ModalDriver>();
    driver->then_choose(QStringLiteral("radioButton_RS232"), QStringLiteral("pushButton_continue"));
    window = std::make_unique<KM_Configuration_Tool_Quorin>();
    window->show();
    // The start-up queries have gone out.
    return sim.wait_for_commands(3) && driver->done();
}

bool TestReplyParsing::start_live()
{
    if (!sim.reset())
        return false;
    driver = std::make_unique<ModalDriver>();
    driver->then_choose(QStringLiteral("radioButton_RS232"), QStringLiteral("pushButton_continue"));
    window = std::make_unique<KM_Configuration_Tool_Quorin>();
    window->show();
    return view().wait_until_live();
}

QByteArray TestReplyParsing::saved_file()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.txt"));
    driver->clear_messages();
    driver->then(choose_file(path));
    if (!click_button(view().button("pushButton_Create_Settings_File")) || !driver->wait_done() ||
        !QTest::qWaitFor([&] { return !driver->messages().isEmpty(); }, 3000))
        return {};
    return read_all(path);
}

void TestReplyParsing::detect_connection_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("connected");
    QTest::newRow("settings reply marker") << QByteArray("//RL\n") << true;
    QTest::newRow("KM anywhere, not a reply") << QByteArray("xKMx") << true;
    QTest::newRow("lower case") << QByteArray("//rl km") << false;
}

void TestReplyParsing::detect_connection()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, connected);
    QVERIFY(start_silent());
    QVERIFY(!view().indicator_green());
    QVERIFY(sim.say(text));
    QTRY_VERIFY(view().terminal()->toPlainText().endsWith(QString::fromUtf8(text)));
    QTest::qWait(100);
    QCOMPARE(view().indicator_green(), connected);
    QCOMPARE(view().button("pushButton_Refresh")->isEnabled(), connected);
    QCOMPARE(view().combo("comboBox_mouse_movement_resolution_setting_4")->isEnabled(), connected);

    // Once connected, later texts change nothing.
    if (connected) {
        QVERIFY(sim.say("nothing"));
        QTRY_VERIFY(view().terminal()->toPlainText().endsWith(QStringLiteral("nothing")));
        QVERIFY(view().indicator_green());
    }
}

void TestReplyParsing::settings_reply_sets_every_control()
{
    QVERIFY(start_silent());
    view().combo("comboBox_number_of_setting")->setCurrentIndex(1);
    QVERIFY(sim.say(QByteArray::fromStdString(typical_settings + typical_status + typical_layout)));
    QVERIFY(view().wait_until_live());

    const WindowView v = view();
    QCOMPARE(v.combo("comboBox_Select_active_port")->currentIndex(), 1);
    QCOMPARE(v.grid_layout(), (ChannelLayout{{{1, 0}, {1, 1}, {1, 2}, {1, 3}}}));
    for (int column = 0; column < 4; ++column)
        QCOMPARE(v.grid()->item(1, column)->background() == QBrush(Qt::gray), column == 3);
    QCOMPARE(v.combo("comboBox_Enable_or_Disable_Cursor_Roll")->currentIndex(), 1);
    QCOMPARE(v.combo("comboBox_Select_Display_Mode")->currentIndex(), 1);
    QCOMPARE(v.label("label_Custom_2")->text(), QStringLiteral("120 080 SLOW MOVE"));
    QCOMPARE(v.label("label_Custom_4")->text(), QStringLiteral("400 400 TURBO"));
    const QStringList custom = {"SLOW", "SLOWMOVE", "FAST", "TURBO"};
    const QList<int> indexes = {10, 0, 8, 9};
    for (int k = 0; k < 4; ++k) {
        QComboBox *list = v.resolution_lists()[k];
        QCOMPARE(list->count(), 13);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(list->itemText(9 + i), custom[i]);
        QCOMPARE(list->currentIndex(), indexes[k]);
    }
    QVERIFY(!v.button("pushButton_ON_Beep")->isEnabled());
    QVERIFY(v.button("pushButton_OFF_Beep")->isEnabled());
    QCOMPARE(v.line_edit("lineEdit_Mouse_Movement_Name")->text(), QStringLiteral("SLOWMOVE"));
    QCOMPARE(v.line_edit("lineEdit_Mouse_Movement_X")->text(), QStringLiteral("120"));
    QCOMPARE(v.label("label_Current_Hotkey_Trigger_Data")->text(),
             QStringLiteral("Scroll Lock + Scroll Lock"));
    QVERIFY(driver->messages().isEmpty());
}

void TestReplyParsing::settings_reply_takes_a_slot_without_a_name()
{
    // Exactly the eight characters before the name: the name is empty, the update goes on.
    QVERIFY(start_silent());
    const std::string text = replaced(typical_settings, "200 200 FAST", "200 200 ");
    QVERIFY(sim.say(QByteArray::fromStdString(text + typical_status + typical_layout)));
    QVERIFY(view().wait_until_live());
    QCOMPARE(view().label("label_Custom_3")->text(), QStringLiteral("200 200 "));
    for (QComboBox *list : view().resolution_lists()) {
        QCOMPARE(list->count(), 13);
        QCOMPARE(list->itemText(11), QString());
        QCOMPARE(list->itemText(12), QStringLiteral("TURBO"));
    }
    QVERIFY(view().button("pushButton_OFF_Beep")->isEnabled()); // the last step ran
    QVERIFY(driver->messages().isEmpty());
}

void TestReplyParsing::port_limit_out_of_range_data()
{
    QTest::addColumn<std::string>("limit");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("inactive"); // channels greyed on the grid
    QTest::newRow("lowest int") << std::string("-2147483648") << -1 << 2;
    QTest::newRow("negative") << std::string("-7") << -1 << 2;
    QTest::newRow("one port selects nothing") << std::string("1") << -1 << 2;
    QTest::newRow("highest int") << std::string("2147483647") << -1 << 2;
}

void TestReplyParsing::port_limit_out_of_range()
{
    QFETCH(std::string, limit);
    QFETCH(int, index);
    QFETCH(int, inactive);
    QVERIFY(start_silent());
    const std::string text = replaced(typical_settings, "Limit: 3", "Limit: " + limit);
    QVERIFY(sim.say(QByteArray::fromStdString(text + typical_status + typical_layout)));
    QVERIFY(view().wait_until_live());
    QCOMPARE(view().combo("comboBox_Select_active_port")->currentIndex(), index);
    QCOMPARE(inactive_channels(view()), inactive);
}

void TestReplyParsing::failed_update_adds_no_custom_names_data()
{
    QTest::addColumn<std::string>("text");
    QTest::newRow("port limit not a number") << replaced(typical_settings, "Limit: 3", "Limit: x");
    QTest::newRow("custom slot missing") << without_line(typical_settings, "C3\t");
    QTest::newRow("custom slot shorter than its name offset")
        << replaced(typical_settings, "200 200 FAST", "200 200");
    QTest::newRow("no Channels resolution: entry")
        << without_line(typical_settings, "Channels resolution:");
}

// A reply that cannot be read whole: the device is queried again at once, and the
// resolution lists hold the custom names all four or not at all (a later refresh removes only
// full sets).
void TestReplyParsing::failed_update_adds_no_custom_names()
{
    QFETCH(std::string, text);
    QVERIFY(start_silent());
    QVERIFY(sim.clear());
    QVERIFY(sim.say(QByteArray::fromStdString(text + typical_status + typical_layout)));
    QTRY_COMPARE_WITH_TIMEOUT(sim.commands(), QList<QByteArray>({"//rl", "//??", "//BP"}), 3000);
    for (QComboBox *list : view().resolution_lists())
        QVERIFY2(list->count() == 9 || list->count() == 13, qPrintable(list->objectName()));
    QVERIFY(driver->messages().isEmpty());
}

void TestReplyParsing::full_update_retries_five_times_then_reports()
{
    QVERIFY(start_live());
    QVERIFY(sim.fault("missing Channels resolution:"));
    QVERIFY(sim.clear());
    driver->clear_messages();
    ModalDriver::click(window.get(), QStringLiteral("pushButton_Refresh"));
    QTRY_VERIFY_WITH_TIMEOUT(!driver->messages().isEmpty(), 25000);
    QCOMPARE(driver->messages(), QStringList{QStringLiteral("Setting data from XNT error")});
    QCOMPARE(driver->message_titles(), QStringList{QStringLiteral("Error")});
    QCOMPARE(driver->message_icons(), QList<int>{int(QMessageBox::Warning)});
    QCOMPARE(sim.commands().count("//rl"), 6); // the refresh and five retries
    QTest::qWait(1500);
    QCOMPARE(sim.commands().count("//rl"), 6); // no seventh query
    // The pages show what was read, the resolutions known before and the custom items too.
    QCOMPARE(device_mismatch(view(), sim), QString());

    // After the box the pages take changes again and send them.
    QVERIFY(sim.clear());
    QComboBox *mode = view().combo("comboBox_Select_Display_Mode");
    mode->setCurrentIndex(mode->currentIndex() == 0 ? 1 : 0);
    QTRY_COMPARE(sim.commands().size(), 1);
    QVERIFY(sim.commands().first().startsWith("//k"));

    // The count starts again; a good reply ends the retries.
    QVERIFY(sim.fault("off missing") && sim.clear());
    ModalDriver::click(window.get(), QStringLiteral("pushButton_Refresh"));
    QTRY_VERIFY_WITH_TIMEOUT(view().live() && sim.commands().count("//rl") == 1, 5000);
    QCOMPARE(driver->messages().size(), 1);
    QVERIFY(view().grid_layout());
    QTest::qWait(1500);
    QCOMPARE(sim.commands().count("//rl"), 1);
}

// The first replies lack a line: the pages show everything else the device said, the
// setting of that line shows nothing, and a save leaves it out; a full reply fills it in.
void TestReplyParsing::reply_missing_a_key_shows_and_saves_the_rest()
{
    QVERIFY(start_silent());
    QVERIFY(sim.clear());
    const std::string settings = without_line(typical_settings, "Channels resolution:");
    QVERIFY(sim.say(QByteArray::fromStdString(settings + typical_status + typical_layout)));
    // The update takes what it read, then asks again.
    QTRY_COMPARE_WITH_TIMEOUT(sim.commands(), QList<QByteArray>({"//rl", "//??", "//BP"}), 3000);
    const WindowView v = view();
    QCOMPARE(v.combo("comboBox_KM_Control")->currentIndex(), 2);
    QCOMPARE(v.combo("comboBox_USB_Control")->currentIndex(), 1);
    QCOMPARE(v.combo("comboBox_Select_active_port")->currentIndex(), 1);
    QCOMPARE(v.combo("comboBox_Enable_or_Disable_Cursor_Roll")->currentIndex(), 1);
    QCOMPARE(v.combo("comboBox_Select_Display_Mode")->currentIndex(), 1);
    QVERIFY(!v.button("pushButton_ON_Beep")->isEnabled() &&
            v.button("pushButton_OFF_Beep")->isEnabled());
    QCOMPARE(v.label("label_Current_Hotkey_Trigger_Data")->text(),
             QStringLiteral("Scroll Lock + Scroll Lock"));
    QCOMPARE(v.grid_layout(), (ChannelLayout{{{1, 0}, {1, 1}, {1, 2}, {1, 3}}}));
    // The retry's refresh took the custom names out of the lists; its update puts them back.
    for (QComboBox *list : v.resolution_lists()) {
        QCOMPARE(list->count(), device_rules::fixed_resolution_items);
        QCOMPARE(list->currentIndex(), -1);
    }
    QByteArray without_resolutions;
    for (const QByteArray &line : typical_settings_file.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("Resolution channel"))
            without_resolutions += line + '\n';
    }
    QCOMPARE(saved_file(), without_resolutions);

    // The retry's first answer shows the device answering again; the beep pair still shows
    // the buzzer it reported.
    QVERIFY(sim.say("KM\n"));
    QTRY_VERIFY(v.terminal()->toPlainText().endsWith(QStringLiteral("KM\n")));
    QVERIFY(!v.button("pushButton_ON_Beep")->isEnabled() &&
            v.button("pushButton_OFF_Beep")->isEnabled());

    QVERIFY(sim.say(QByteArray::fromStdString(typical_settings + typical_status + typical_layout)));
    QVERIFY(view().wait_until_live());
    QCOMPARE(v.resolution_lists()[0]->currentIndex(), 10);
    QCOMPARE(saved_file(), typical_settings_file);
    QVERIFY(driver->messages().size() == 1); // "File saved", no error box
}

void TestReplyParsing::terminal_appends_like_resetting_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("lines") << QStringList{"//RL\nKM Port", " Limit: 4\n", "Buzzer: on\n"};
    QTest::newRow("CR ends one piece, LF starts the next") << QStringList{"a\r", "\nb\r\n", "c"};
    QTest::newRow("lone CR, tabs, no-break space")
        << QStringList{"x\ry", "\tC1\t050", QStringLiteral("\u00a0z\u2029w")};
    QTest::newRow("empty pieces") << QStringList{"", "a", "", "\n", ""};
    QTest::newRow("replacement characters") << QStringList{QStringLiteral("a\ufffd"), "\n"};
}

void TestReplyParsing::terminal_appends_like_resetting()
{
    QFETCH(QStringList, pieces);
    QVERIFY(start_live());
    QTest::qWait(300);
    QTextEdit *terminal = view().terminal();
    QTextDocument reference;
    reference.setPlainText(terminal->toPlainText());
    for (const QString &piece : std::as_const(pieces)) {
        if (!piece.isEmpty())
            QVERIFY(sim.say(piece.toUtf8()));
        reference.setPlainText(reference.toPlainText() + piece);
        QTRY_COMPARE(terminal->toPlainText(), reference.toPlainText());
    }
}

void TestReplyParsing::terminal_history_is_bounded()
{
    QVERIFY(start_live());
    QTextEdit *terminal = view().terminal();
    int most_lines = 0;
    for (int i = 0; i < 13000; i += 100) {
        QByteArray lines;
        for (int k = i; k < i + 100; ++k)
            lines += "line " + QByteArray::number(k) + '\n';
        QVERIFY(sim.say(lines));
        const QString last = QStringLiteral("line %1\n").arg(i + 99);
        QVERIFY(QTest::qWaitFor([&] { return terminal->toPlainText().endsWith(last); }, 5000));
        most_lines = std::max(most_lines, terminal->document()->blockCount());
    }
    QVERIFY2(most_lines <= 6000 && most_lines > 5900, QByteArray::number(most_lines));
    QVERIFY(terminal->document()->blockCount() >= 5000);
    QVERIFY(terminal->toPlainText().endsWith(QStringLiteral("line 12998\nline 12999\n")));
    QVERIFY(!terminal->document()->isUndoAvailable());

    // A device that never ends a line is bounded too: past a million characters, at the
    // serial line's pace.
    const QByteArray run(100000, 'x');
    for (int i = 0; i < 11; ++i)
        QVERIFY(sim.say(run));
    int most_characters = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            most_characters = std::max(most_characters, terminal->document()->characterCount());
            return sim.sent().endsWith(run) &&
                   terminal->toPlainText().endsWith(QString::fromLatin1(run + run));
        },
        150000));
    QVERIFY2(most_characters <= 1000001, QByteArray::number(most_characters));
}

QTEST_MAIN(TestReplyParsing)
#include "tst_reply_parsing.moc"
