// Reply parsing on a window without a link: value lookups, short forms, the full update
// with its retry rule, the resolution codes, the network reply gathering and the terminal.
#include "app/event_log.h"
#include "device/reply_text.h"
#include "support/main_window_probe.h"
#include "support/modal_driver.h"
#include "support/sample_replies.h"

#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

std::string without_line(std::string text, const std::string &line_start)
{
    const std::size_t at = text.find(line_start);
    if (at != std::string::npos)
        text.erase(at, text.find('\n', at) + 1 - at);
    return text;
}

QStringList log_messages()
{
    QFile file(QString::fromStdString(log_file_path()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QByteArray &line : file.readAll().split('\n'))
        messages << QString::fromUtf8(line.left(line.lastIndexOf("   ")));
    return messages;
}

using Texts = std::vector<std::string>;

} // namespace

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Texts)

namespace QTest {
template <> char *toString(const std::string &text)
{
    return QTest::toPrettyCString(text.data(), qsizetype(text.size()));
}
template <> char *toString(const Texts &texts)
{
    QByteArray joined;
    for (const std::string &text : texts)
        joined += '"' + QByteArray::fromStdString(text) + "\" ";
    return qstrdup(joined.constData());
}
} // namespace QTest

class TestReplyParsing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void find_value_data();
    void find_value();
    void find_first_word_data();
    void find_first_word();
    void find_layout_code_data();
    void find_layout_code();
    void resolution_selections_data();
    void resolution_selections();
    void piece_from_bytes_data();
    void piece_from_bytes();
    void network_replies_data();
    void network_replies();

    void set_combo_from_number_data();
    void set_combo_from_number();
    void detect_connection_data();
    void detect_connection();
    void short_forms_data();
    void short_forms();
    void status_reply_data();
    void status_reply();
    void settings_reply_sets_every_control();
    void settings_reply_takes_a_slot_without_a_name();
    void port_limit_out_of_range_data();
    void port_limit_out_of_range();
    void settings_reply_stops_at_the_failing_step_data();
    void settings_reply_stops_at_the_failing_step();
    void full_update_retries_five_times_then_reports();

    void terminal_appends_like_resetting_data();
    void terminal_appends_like_resetting();
    void terminal_history_is_bounded();

private:
    MainWindowProbe probe() { return MainWindowProbe(*window); }
    void load_typical_replies();

    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
};

void TestReplyParsing::init()
{
    driver = std::make_unique<ModalDriver>();
    driver->then_close(); // the wizard's first dialog: no link
    window = std::make_unique<KM_Configuration_Tool_Quorin>();
    driver->clear_messages();
}

void TestReplyParsing::cleanup()
{
    window.reset();
    driver.reset();
}

void TestReplyParsing::load_typical_replies()
{
    probe().status_reply_text() = typical_status;
    probe().settings_reply_text() = typical_settings;
    probe().layout_reply_text() = typical_layout;
}

void TestReplyParsing::find_value_data()
{
    QTest::addColumn<std::string>("key");
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("value");
    QTest::addColumn<std::string>("buffer");
    QTest::newRow("up to the line feed")
        << std::string("Buzzer: ") << std::string("x\nBuzzer: on\nKM Port Limit: 4\n")
        << std::string("on") << std::string("on");
    QTest::newRow("carriage return kept")
        << std::string("Buzzer: ") << std::string("Buzzer: on\r\n") << std::string("on\r")
        << std::string("on\r");
    QTest::newRow("to the end of the text")
        << std::string("**C") << std::string("**C2") << std::string("2") << std::string("2");
    QTest::newRow("first occurrence") << std::string("**C") << std::string("**C2\n**C3\n")
                                      << std::string("2") << std::string("2");
    QTest::newRow("absent") << std::string("Buzzer: ") << std::string("buzzer: on\n")
                            << std::string("0") << std::string();
    QTest::newRow("line feed right after the key")
        << std::string("Buzzer: ") << std::string("Buzzer: \nx") << std::string("0")
        << std::string();
    QTest::newRow("key ends the text")
        << std::string("**M") << std::string("x**M") << std::string("0") << std::string();
}

void TestReplyParsing::find_value()
{
    QFETCH(std::string, key);
    QFETCH(std::string, text);
    QFETCH(std::string, value);
    QFETCH(std::string, buffer);
    probe().value_buffer() = "stale";
    QCOMPARE(probe().find_value(key, text), value);
    QCOMPARE(probe().value_buffer(), buffer);
}

void TestReplyParsing::find_first_word_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("word");
    QTest::newRow("cut at the first space") << std::string("Grid: 12 34\n") << std::string("12");
    QTest::newRow("no space") << std::string("Grid: 12\n") << std::string("12");
    QTest::newRow("space first") << std::string("Grid:  12\n") << std::string("0");
    QTest::newRow("absent") << std::string("grid: 12\n") << std::string("0");
}

void TestReplyParsing::find_first_word()
{
    QFETCH(std::string, text);
    QFETCH(std::string, word);
    QCOMPARE(probe().find_first_word("Grid: ", text), word);
}

void TestReplyParsing::find_layout_code_data()
{
    QTest::addColumn<std::string>("layout");
    QTest::addColumn<std::string>("key");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<std::string>("code");
    QTest::newRow("two characters after the key")
        << typical_layout << std::string("03B") << false << std::string("07");
    QTest::newRow("no layout reply yet")
        << std::string() << std::string("01B") << false << std::string();
    QTest::newRow("key absent") << std::string("0") << std::string("01B") << true << std::string();
    QTest::newRow("one character before the line end")
        << std::string("//FF01B5\n7") << std::string("01B") << true << std::string();
}

void TestReplyParsing::find_layout_code()
{
    QFETCH(std::string, layout);
    QFETCH(std::string, key);
    QFETCH(bool, throws);
    QFETCH(std::string, code);
    probe().layout_reply_text() = layout;
    if (throws)
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, probe().find_layout_code(key));
    else
        QCOMPARE(probe().find_layout_code(key), code);
}

void TestReplyParsing::resolution_selections_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<Texts>("selections");
    QTest::addColumn<bool>("throws");
    QTest::newRow("four digits") << std::string("Channels resolution: 1 2 3 4\n")
                                 << Texts{"1", "2", "3", "4"} << false;
    QTest::newRow("custom and fixed")
        << std::string("Channels resolution: C1 5 C4 2\n") << Texts{"10", "5", "13", "2"} << false;
    QTest::newRow("C2 1 9 C1") << std::string("x\nChannels resolution: C2 1 9 C1\nBuzzer: on\n")
                               << Texts{"11", "1", "9", "10"} << false;
    QTest::newRow("a fifth code is never applied")
        << std::string("Channels resolution: 1 2 3 4 5\n") << Texts{"1", "2", "3", "4"} << false;
    QTest::newRow("a code at the twelfth character is read")
        << "Channels resolution: 1" + std::string(10, ' ') + "2\n"
        << Texts{"1", "2"} << false;
    QTest::newRow("a code after the twelfth character is not")
        << "Channels resolution: 1" + std::string(11, ' ') + "2\n"
        << Texts{"1"} << false;
    QTest::newRow("fewer codes run on into the next line")
        << std::string("Channels resolution: 1 2\nC1\t050 050 SLOW\n") << Texts{"1", "2", "10", "0"}
        << false;
    QTest::newRow("C as the last character")
        << std::string("Channels resolution: 1 C") << Texts{"1"} << false;
    QTest::newRow("key missing") << std::string("Channels: 1 2 3 4\n") << Texts{} << true;
    QTest::newRow("nothing after the key")
        << std::string("Channels resolution:") << Texts{} << true;
}

void TestReplyParsing::resolution_selections()
{
    QFETCH(std::string, text);
    QFETCH(Texts, selections);
    QFETCH(bool, throws);
    if (throws)
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ::resolution_selections(text));
    else
        QCOMPARE(::resolution_selections(text), selections);
}

void TestReplyParsing::piece_from_bytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("piece");
    QTest::newRow("plain") << QByteArray("KM Port Limit: 4\n")
                           << QStringLiteral("KM Port Limit: 4\n");
    QTest::newRow("cut at the first zero byte")
        << QByteArray("//RL\n\0KM Port Limit: 4\n", 22) << QStringLiteral("//RL\n");
    QTest::newRow("zero byte first") << QByteArray("\0//RL", 5) << QString();
    QTest::newRow("UTF-8 decoded") << QByteArray("Gr\xc3\xbc\xc3\x9f") << QStringLiteral("Grüß");
    QTest::newRow("invalid UTF-8 replaced") << QByteArray("a\xff\x80z") << QStringLiteral("a��z");
}

void TestReplyParsing::piece_from_bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, piece);
    QCOMPARE(::piece_from_bytes(bytes), piece);
}

void TestReplyParsing::network_replies_data()
{
    QTest::addColumn<Texts>("datagrams");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<std::string>("settings");
    QTest::addColumn<std::string>("status");
    QTest::addColumn<std::string>("layout");
    const std::string packed = typical_settings + typical_status + typical_layout;
    const std::string report = "Current KM Control: 2\n";
    QTest::newRow("three datagrams")
        << Texts{typical_settings, typical_status, typical_layout} << true << typical_settings
        << typical_status << typical_layout;
    QTest::newRow("one datagram") << Texts{packed} << true << packed << packed << packed;
    QTest::newRow("change report before the status reply")
        << Texts{typical_settings, report, typical_status, typical_layout} << true
        << typical_settings << typical_status << typical_layout;
    const std::string later_status = "Current Hotkey Trigger: Ctrl + Ctrl\nCurrent USB Control 4\n";
    QTest::newRow("a second status datagram does not replace the first")
        << Texts{typical_settings, typical_status, later_status, typical_layout} << true
        << typical_settings << typical_status << typical_layout;
    QTest::newRow("settings reply without its first lines")
        << Texts{without_line(typical_settings, "//RL"), typical_status, typical_layout} << true
        << without_line(typical_settings, "//RL") << typical_status << typical_layout;
    const std::string partial = typical_settings + typical_status;
    QTest::newRow("layout missing: the whole cycle stands in")
        << Texts{typical_settings, typical_status} << false << typical_settings << typical_status
        << partial;
}

void TestReplyParsing::network_replies()
{
    QFETCH(Texts, datagrams);
    QFETCH(bool, complete);
    NetworkReplies replies;
    for (const std::string &datagram : datagrams)
        replies.add(datagram);
    QCOMPARE(replies.complete(), complete);
    QTEST(replies.settings_text(), "settings");
    QTEST(replies.status_text(), "status");
    QTEST(replies.layout_text(), "layout");
    replies.clear();
    QVERIFY(replies.empty());
    QVERIFY(!replies.complete());
}

void TestReplyParsing::set_combo_from_number_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("logged");
    QTest::newRow("number") << std::string("3") << 2 << QString();
    QTest::newRow("leading blank and trailing CR") << std::string(" 2\r") << 1 << QString();
    QTest::newRow("empty leaves it") << std::string() << 0 << QString();
    QTest::newRow("no digits") << std::string("x2") << 0 << QStringLiteral("stoi");
    QTest::newRow("out of range") << std::string("99999999999") << 0 << QStringLiteral("stoi");
    QTest::newRow("zero selects nothing") << std::string("0") << -1 << QString();
    QTest::newRow("lowest int selects nothing") << std::string("-2147483648") << -1 << QString();
}

void TestReplyParsing::set_combo_from_number()
{
    QFETCH(std::string, text);
    QFETCH(int, index);
    QFETCH(QString, logged);
    QComboBox *combo = probe().ui().comboBox_KM_Control;
    combo->setCurrentIndex(0);
    probe().set_combo_from_number(combo, text);
    QCOMPARE(combo->currentIndex(), index);
    QCOMPARE(log_messages().contains(QStringLiteral("stoi")), !logged.isEmpty());
    QVERIFY(driver->messages().isEmpty());
}

void TestReplyParsing::detect_connection_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("connected");
    QTest::newRow("settings reply marker") << std::string("//RL\n") << true;
    QTest::newRow("KM anywhere, not a reply") << std::string("xKMx") << true;
    QTest::newRow("lower case") << std::string("//rl km") << false;
}

void TestReplyParsing::detect_connection()
{
    QFETCH(std::string, text);
    QFETCH(bool, connected);
    auto &ui = probe().ui();
    probe().settings_reply_text() = "earlier";
    QCOMPARE(probe().detect_connection(text), connected);
    QCOMPARE(probe().is_connected(), connected);
    QCOMPARE(ui.pushButton_Connection_Indicator->styleSheet().contains("green"), connected);
    QCOMPARE(ui.pushButton_Refresh->isEnabled(), connected);
    QCOMPARE(ui.comboBox_mouse_movement_resolution_setting_4->isEnabled(), connected);
    QCOMPARE(probe().settings_reply_text(), connected ? text : std::string("earlier"));

    // Once connected, later texts change nothing.
    if (connected) {
        QVERIFY(probe().detect_connection("nothing"));
        QCOMPARE(probe().settings_reply_text(), text);
    }
}

void TestReplyParsing::short_forms_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("km");
    QTest::addColumn<int>("usb");
    QTest::addColumn<bool>("consumed");
    QTest::newRow("**C") << std::string("**C2\n") << 1 << 3 << true;
    QTest::newRow("**C with **CE in the same text")
        << std::string("**C2\n**CE 1 9\n") << 3 << 3 << false;
    QTest::newRow("**U") << std::string("**U1\n") << 3 << 0 << true;
    QTest::newRow("**M sets both") << std::string("**M3\n") << 2 << 2 << true;
    QTest::newRow("keyed KM line") << std::string("Current KM Control: 2\r\n") << 1 << 3 << true;
    QTest::newRow("keyed USB line needs the colon")
        << std::string("Current USB Control 2\n") << 3 << 3 << false;
    QTest::newRow("keyed USB line") << std::string("Current USB Control: 2\n") << 3 << 1 << true;
    QTest::newRow("no short form") << std::string("noise\n") << 3 << 3 << false;
    QTest::newRow("unreadable number is logged, not thrown")
        << std::string("**Cx\n") << 3 << 3 << true;
}

void TestReplyParsing::short_forms()
{
    QFETCH(std::string, text);
    auto &ui = probe().ui();
    ui.comboBox_KM_Control->setCurrentIndex(3);
    ui.comboBox_USB_Control->setCurrentIndex(3);
    probe().controls_live() = true;
    probe().parse_km_control(text);
    probe().parse_usb_control(text);
    probe().parse_mode_control(text);
    QTEST(ui.comboBox_KM_Control->currentIndex(), "km");
    QTEST(ui.comboBox_USB_Control->currentIndex(), "usb");
    QTEST(probe().reply_consumed(), "consumed");
    QVERIFY(probe().controls_live());
}

void TestReplyParsing::status_reply_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<int>("km");
    QTest::addColumn<int>("usb");
    QTest::newRow("typical") << typical_status << QStringLiteral("Scroll Lock + Scroll Lock") << 2
                             << 1;
    QTest::newRow("channel 0 leaves the lists")
        << std::string("Current Hotkey Trigger: F12\nCurrent KM Control: 0\n"
                       "Current USB Control 0\n")
        << QStringLiteral("F12") << 3 << 3;
    QTest::newRow("keys missing") << std::string("//??\n") << QStringLiteral("0") << 3 << 3;
    QTest::newRow("no reply yet") << std::string() << QStringLiteral("before") << 3 << 3;
}

void TestReplyParsing::status_reply()
{
    QFETCH(std::string, text);
    auto &ui = probe().ui();
    ui.label_Current_Hotkey_Trigger_Data->setText(QStringLiteral("before"));
    ui.comboBox_KM_Control->setCurrentIndex(3);
    ui.comboBox_USB_Control->setCurrentIndex(3);
    probe().status_reply_text() = text;
    probe().apply_status_reply();
    QTEST(ui.label_Current_Hotkey_Trigger_Data->text(), "hotkey");
    QTEST(ui.comboBox_KM_Control->currentIndex(), "km");
    QTEST(ui.comboBox_USB_Control->currentIndex(), "usb");
}

void TestReplyParsing::settings_reply_sets_every_control()
{
    auto &ui = probe().ui();
    ui.comboBox_number_of_setting->setCurrentIndex(1);
    probe().settings_reply_text() = typical_settings;
    probe().controls_live() = true;
    probe().apply_settings_reply();

    QVERIFY(!probe().controls_live());
    QCOMPARE(ui.comboBox_Select_active_port->currentIndex(), 1);
    for (const LayoutCell &cell : probe().layout_cells())
        QCOMPARE(cell.brush == QBrush(Qt::gray), cell.text == QStringLiteral("Channel 4"));
    QCOMPARE(ui.comboBox_Enable_or_Disable_Cursor_Roll->currentIndex(), 1);
    QCOMPARE(ui.comboBox_Select_Display_Mode->currentIndex(), 1);
    QCOMPARE(ui.label_Custom_2->text(), QStringLiteral("120 080 SLOW MOVE"));
    QCOMPARE(ui.label_Custom_4->text(), QStringLiteral("400 400 TURBO"));
    const QStringList custom = {"SLOW", "SLOWMOVE", "FAST", "TURBO"};
    const QList<int> indexes = {10, 0, 8, 9};
    for (int k = 0; k < 4; ++k) {
        QComboBox *list = probe().resolution_combos()[k];
        QCOMPARE(list->count(), 13);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(list->itemText(9 + i), custom[i]);
        QCOMPARE(list->currentIndex(), indexes[k]);
    }
    QVERIFY(!ui.pushButton_ON_Beep->isEnabled());
    QVERIFY(ui.pushButton_OFF_Beep->isEnabled());
    QCOMPARE(ui.lineEdit_Mouse_Movement_Name->text(), QStringLiteral("SLOWMOVE"));
    QCOMPARE(ui.lineEdit_Mouse_Movement_X->text(), QStringLiteral("120"));
}

void TestReplyParsing::settings_reply_takes_a_slot_without_a_name()
{
    // Exactly the eight characters before the name: the name is empty, the update goes on.
    std::string text = typical_settings;
    text.replace(text.find("200 200 FAST"), 12, "200 200 ");
    probe().settings_reply_text() = text;
    probe().apply_settings_reply();
    QCOMPARE(probe().ui().label_Custom_3->text(), QStringLiteral("200 200 "));
    for (QComboBox *list : probe().resolution_combos()) {
        QCOMPARE(list->count(), 13);
        QCOMPARE(list->itemText(11), QString());
        QCOMPARE(list->itemText(12), QStringLiteral("TURBO"));
    }
    QVERIFY(probe().ui().pushButton_OFF_Beep->isEnabled()); // the last step ran
}

void TestReplyParsing::port_limit_out_of_range_data()
{
    QTest::addColumn<std::string>("limit");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("inactive"); // channels greyed on the grid
    QTest::newRow("lowest int") << std::string("-2147483648") << -1 << 2;
    QTest::newRow("negative") << std::string("-7") << -1 << 2;
    QTest::newRow("highest int") << std::string("2147483647") << -1 << 0;
}

void TestReplyParsing::port_limit_out_of_range()
{
    QFETCH(std::string, limit);
    QFETCH(int, index);
    QFETCH(int, inactive);
    std::string text = typical_settings;
    text.replace(text.find("Limit: 3"), 8, "Limit: " + limit);
    probe().settings_reply_text() = text;
    probe().apply_settings_reply();
    QCOMPARE(probe().ui().comboBox_Select_active_port->currentIndex(), index);
    const QList<LayoutCell> cells = probe().layout_cells();
    QCOMPARE(std::count_if(cells.begin(), cells.end(),
                           [](const LayoutCell &c) {
                               return c.text.contains("INACTIVE") || c.brush == QBrush(Qt::gray);
                           }),
             qsizetype(inactive));
}

void TestReplyParsing::settings_reply_stops_at_the_failing_step_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("rolling_set");
    QTest::addColumn<bool>("labels_set");
    QTest::addColumn<bool>("buzzer_set");
    std::string text = typical_settings;
    text.replace(text.find("Limit: 3"), 8, "Limit: x");
    QTest::newRow("port limit not a number") << text << false << false << false;
    QTest::newRow("custom slot missing")
        << without_line(typical_settings, "C3\t") << true << false << false;
    text = typical_settings;
    text.replace(text.find("FAST"), 4, "");
    text.replace(text.find("200 200 "), 8, "200 200");
    QTest::newRow("custom slot shorter than its name offset") << text << true << false << false;
    QTest::newRow("no Channels resolution: entry")
        << without_line(typical_settings, "Channels resolution:") << true << true << false;
}

void TestReplyParsing::settings_reply_stops_at_the_failing_step()
{
    QFETCH(std::string, text);
    QFETCH(bool, rolling_set);
    QFETCH(bool, labels_set);
    QFETCH(bool, buzzer_set);
    auto &ui = probe().ui();
    probe().settings_reply_text() = text;
    QVERIFY_THROWS_EXCEPTION(std::exception, probe().apply_settings_reply());
    QCOMPARE(ui.comboBox_Enable_or_Disable_Cursor_Roll->currentIndex(), rolling_set ? 1 : 0);
    QCOMPARE(ui.label_Custom_1->text().isEmpty(), !labels_set);
    // Custom names go in all four or not at all: a later refresh removes only full sets.
    QCOMPARE(ui.comboBox_mouse_movement_resolution_setting_3->count(), labels_set ? 13 : 9);
    // Both beep buttons start disabled with the other device actions.
    QCOMPARE(ui.pushButton_OFF_Beep->isEnabled(), buzzer_set);
}

void TestReplyParsing::full_update_retries_five_times_then_reports()
{
    load_typical_replies();
    probe().settings_reply_text() = without_line(typical_settings, "Channels resolution:");
    for (int attempt = 1; attempt <= 5; ++attempt) {
        probe().apply_device_replies();
        QCOMPARE(probe().apply_retry_count(), attempt);
        QVERIFY(probe().expect_status_reply()); // the refresh queried again
    }
    QVERIFY(driver->messages().isEmpty());

    probe().custom_submit_ready() = false;
    probe().write_enabled() = false;
    probe().refresh_enabled() = false;
    probe().expect_status_reply() = false;
    probe().apply_device_replies();
    QCOMPARE(driver->messages(), QStringList{QStringLiteral("Setting data from XNT error")});
    QCOMPARE(driver->message_titles(), QStringList{QStringLiteral("Error")});
    QCOMPARE(driver->message_icons(), QList<int>{int(QMessageBox::Warning)});
    QCOMPARE(probe().apply_retry_count(), 0);
    QVERIFY(!probe().expect_status_reply()); // no seventh query
    QVERIFY(probe().custom_submit_ready());
    QVERIFY(probe().write_enabled());
    QVERIFY(probe().controls_live());
    QVERIFY(probe().refresh_enabled());

    // The count starts again; a good reply ends the retries.
    probe().apply_device_replies();
    QCOMPARE(probe().apply_retry_count(), 1);
    probe().settings_reply_text() = typical_settings;
    probe().custom_submit_ready() = false;
    probe().apply_device_replies();
    QCOMPARE(probe().apply_retry_count(), 0);
    QVERIFY(probe().controls_live());
    QVERIFY(probe().custom_submit_ready());
    QCOMPARE(driver->messages().size(), 1);
    QCOMPARE(probe().layout_cells().size(), 4);
    for (const LayoutCell &cell : probe().layout_cells())
        QCOMPARE(cell.row, 1);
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
    QTextEdit *terminal = probe().ui().textEdit_Main_Terminal;
    terminal->setPlainText(QStringLiteral("earlier text\n"));
    QTextDocument reference;
    reference.setPlainText(terminal->toPlainText());
    for (const QString &piece : std::as_const(pieces)) {
        probe().append_to_terminal(piece);
        reference.setPlainText(reference.toPlainText() + piece);
        QCOMPARE(terminal->toPlainText(), reference.toPlainText());
    }
}

void TestReplyParsing::terminal_history_is_bounded()
{
    QTextEdit *terminal = probe().ui().textEdit_Main_Terminal;
    int most_lines = 0;
    for (int i = 0; i < 13000; ++i) {
        probe().append_to_terminal(QStringLiteral("line %1\n").arg(i));
        most_lines = std::max(most_lines, terminal->document()->blockCount());
    }
    QCOMPARE(most_lines, 6000);
    QVERIFY(terminal->document()->blockCount() >= 5000);
    QVERIFY(terminal->toPlainText().endsWith(QStringLiteral("line 12998\nline 12999\n")));
    QVERIFY(!terminal->document()->isUndoAvailable());

    // A device that never ends a line is bounded too.
    const QString run(100000, QLatin1Char('x'));
    for (int i = 0; i < 30; ++i)
        probe().append_to_terminal(run);
    QVERIFY(terminal->document()->characterCount() <= 1000001);
    QVERIFY(terminal->toPlainText().endsWith(run + run));
}

QTEST_MAIN(TestReplyParsing)
#include "tst_reply_parsing.moc"
