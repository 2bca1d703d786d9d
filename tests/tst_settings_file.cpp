// Settings files: the text rules (line ends, values, numbers), what the writer puts into the
// file for the page the simulated device fills, the save dialog, and how a save that cannot
// be written is reported.
#include "settingsfile/settings_document.h"
#include "settingsfile/settings_text.h"
#include "support/clicks.h"
#include "support/file_choice.h"
#include "support/sample_replies.h"
#include "support/sample_settings.h"
#include "support/serial_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <stdexcept>

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void line_ends_data();
    void line_ends();
    void entry_values_data();
    void entry_values();
    void numbers_after_key_data();
    void numbers_after_key();
    void entry_shapes_data();
    void entry_shapes();
    void grid_positions_data();
    void grid_positions();
    void load_summaries_data();
    void load_summaries();
    void file_lines_data();
    void file_lines();

    void save_writes_the_page_state();
    void cancelled_save_writes_nothing();
    void failed_save_is_reported_data();
    void failed_save_is_reported();
    void name_without_suffix_gets_txt_and_dialogs_open_where_it_went();

private:
    // Refresh, and the update it starts applied at the first attempt.
    bool read_device_again();
    // Runs the button's action; the window's own dialogs and messages go to s.driver.
    bool click(const char *button) { return click_button(s.view().button(button)); }

    SerialSession s;
    QTemporaryDir dir;
};

bool TestSettingsFile::read_device_again()
{
    s.sim.clear();
    // Refresh stays disabled for a while after each click: this waits until it takes one.
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    // A retry would have sent the queries again before the controls went live.
    return s.wait_until_live() && s.sim.commands() == (QList<QByteArray>{"//rl", "//??", "//BP"});
}

void TestSettingsFile::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
    // The page as a full update from the typical device leaves it.
    QVERIFY(s.sim.set_all(typical_device_settings));
    QVERIFY(read_device_again());
}

void TestSettingsFile::line_ends_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("LF kept") << QByteArray("a\nb\n") << QByteArray("a\nb\n");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\nb\n");
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QByteArray("a\nb\nc\nd");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\n\nb");
}

void TestSettingsFile::line_ends()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(normalise_line_ends(text.toStdString())), expected);
}

void TestSettingsFile::entry_values_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("to the line end") << QByteArray("Buzzer: //B1\nMouse Mode: //km\n")
                                     << QByteArray("Buzzer: ") << QByteArray("//B1");
    QTest::newRow("last line without end") << QByteArray("Buzzer: //B1\nMouse Mode: //km")
                                           << QByteArray("Mouse Mode: ") << QByteArray("//km");
    QTest::newRow("carriage return ends it") << QByteArray("KM Control: //c2\r//F\n")
                                             << QByteArray("KM Control: ") << QByteArray("//c2");
    QTest::newRow("absent") << QByteArray("Buzzer: //B1\n") << QByteArray("Mouse Mode: ")
                            << QByteArray();
    QTest::newRow("label without value")
        << QByteArray("Buzzer: \n") << QByteArray("Buzzer: ") << QByteArray();
    QTest::newRow("first occurrence") << QByteArray("Buzzer: //B0\nBuzzer: //B1\n")
                                      << QByteArray("Buzzer: ") << QByteArray("//B0");
}

void TestSettingsFile::entry_values()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(entry_value_in(text.toStdString(), label.toStdString())),
             expected);
}

void TestSettingsFile::numbers_after_key_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("throws");

    QTest::newRow("plain") << QByteArray("//D3") << QByteArray("//D") << 3 << false;
    QTest::newRow("text after the number")
        << QByteArray("//CE 2 11 fast") << QByteArray("//CE 2 ") << 11 << false;
    QTest::newRow("key absent") << QByteArray("//u2") << QByteArray("//c") << 0 << false;
    QTest::newRow("nothing after the key") << QByteArray("//D") << QByteArray("//D") << 0 << false;
    QTest::newRow("not a number") << QByteArray("//Dx") << QByteArray("//D") << 0 << true;
    QTest::newRow("too large") << QByteArray("//c99999999999") << QByteArray("//c") << 0 << true;
    QTest::newRow("negative") << QByteArray("//c-1") << QByteArray("//c") << -1 << false;
}

void TestSettingsFile::numbers_after_key()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, key);
    QFETCH(int, expected);
    QFETCH(bool, throws);
    try {
        const int n = number_after_key(value.toStdString(), key.toStdString());
        QVERIFY(!throws);
        QCOMPARE(n, expected);
    } catch (const std::logic_error &) {
        QVERIFY(throws);
    }
}

void TestSettingsFile::entry_shapes_data()
{
    QTest::addColumn<SettingsEntry>("entry");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("sent");

    // What the program itself writes, for every entry.
    const QList<QByteArray> typical = typical_settings_file.split('\n');
    for (const SettingsEntryRow &row : settings_entries) {
        for (const QByteArray &line : typical)
            if (line.startsWith(row.label))
                QTest::addRow("typical %s", row.label)
                    << row.entry << line.mid(int(qstrlen(row.label))) << true;
    }
    using E = SettingsEntry;
    const struct
    {
        SettingsEntry entry;
        const char *value;
        bool sent;
    } rows[] = {
        {E::buzzer, "//F", false}, // the factory reset in place of the buzzer
        {E::buzzer, "//B0", true},
        {E::buzzer, "//B2", false},
        {E::buzzer, "//B1 ", false},
        {E::buzzer, "", false},
        {E::port_limit, "//Dx", false}, // not a number
        {E::port_limit, "//D2", true},
        {E::port_limit, "//D7", false},
        {E::port_limit, "//D", false},
        {E::km_control, "//c1", true},
        {E::km_control, "//c0", false},
        {E::km_control, "//c5", false},
        {E::km_control, "//c01", false},
        {E::km_control, "//c2 then text", false},
        {E::km_control, "//u2", false}, // another entry's command
        {E::usb_control, "//u4", true},
        {E::usb_control, "//uX", false},
        {E::mouse_mode, "//ks", true},
        {E::mouse_mode, "//R", false}, // the soft reset
        {E::cursor_rolling, "//o0", true},
        {E::cursor_rolling, "//o2", false},
        {E::custom_slot_1, "//MM C1 001 500 A", true},
        {E::custom_slot_1, "//MM C2 050 050 SLOW", false}, // the other slot's command
        // A slot goes back as the device reported it, outside the submit's 1 to 500 too.
        {E::custom_slot_1, "//MM C1 000 000 SLOW", true}, // a slot the device holds unset
        {E::custom_slot_1, "//MM C1 999 501 SLOW", true},
        {E::custom_slot_1, "//MM C1 050 050 ", true},        // a slot without a name
        {E::custom_slot_1, "//MM C1 050 050 SL\x01W", true}, // the device's own bytes
        {E::custom_slot_1, "//MM C1 050 050 S\tL\x7f\xc3\xa9", true},
        {E::custom_slot_1, "//MM C1 50 50 SLOW", false}, // the name would start elsewhere
        {E::custom_slot_1, "//MM C1 05x 050 SLOW", false},
        {E::custom_slot_1, "//MM C1 050 050 SLOW MOVE", false}, // the lists show no blank
        {E::custom_slot_1, "//MM C1 050 050 NAME-OF-THIRTY-FOUR-CHARACTERS-XXX", false}, // 50
        {E::custom_slot_1, "//MM C1 050 050 NAME-OF-THIRTY-THREE-CHARACTERS-X", true},   // 49
        {E::resolution_1, "//CE 1 13", true},
        {E::resolution_1, "//CE 1 14", false},
        {E::resolution_1, "//CE 1 0", false},
        {E::resolution_1, "//CE 1 01", false},
        {E::resolution_2, "//CE 1 2", false}, // channel 1's command under channel 2's label
        {E::layout, "//FF01B01FF02B02FF03B03FF04B16", true},
        {E::layout, "//FF01B01FF02B02FF03B03FF04B17", false},
        {E::layout, "//FF01B00FF02B02FF03B03FF04B04", false},
        {E::layout, "//FF01B01FF02B01FF03B03FF04B04", false}, // two channels in one cell
        {E::layout, "//FF02B01FF01B02FF03B03FF04B04", false},
        {E::layout, "//FF01B01FF02B02FF03B03", false},
        {E::layout, "//F", false},
        {E::slot_label_1, "anything at all", true}, // shown only, never sent
        {E::slot_label_4, "", true},
    };
    for (const auto &row : rows)
        QTest::addRow("%s: %s", settings_entry_label(row.entry), row.value)
            << row.entry << QByteArray(row.value) << row.sent;
}

// The value in the entry's line of the typical file, as a load reads it: taken as it stands,
// or skipped.
void TestSettingsFile::entry_shapes()
{
    QFETCH(SettingsEntry, entry);
    QFETCH(QByteArray, value);
    QFETCH(bool, sent);
    const QByteArray label = settings_entry_label(entry);
    QByteArray text;
    for (const QByteArray &line : typical_settings_file.split('\n'))
        if (!line.isEmpty())
            text += (line.startsWith(label) ? label + value : line) + '\n';
    const SettingsFileReading reading = read_settings_text(text.toStdString());
    QCOMPARE(reading.value(entry).has_value(), sent);
    if (sent)
        QCOMPARE(QByteArray::fromStdString(*reading.value(entry)), value);
    const bool skipped =
        std::find(reading.skipped.begin(), reading.skipped.end(), entry) != reading.skipped.end();
    QCOMPARE(skipped, !sent);
}

void TestSettingsFile::grid_positions_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("row"); // -1: no position
    QTest::addColumn<int>("column");
    QTest::newRow("top left") << QByteArray("0 0") << 0 << 0;
    QTest::newRow("row 3, column 1") << QByteArray("3 1") << 3 << 1;
    QTest::newRow("outside the grid") << QByteArray("4 0") << -1 << -1;
    QTest::newRow("negative") << QByteArray("-1 0") << -1 << -1;
    QTest::newRow("not numbers") << QByteArray("a b") << -1 << -1;
    QTest::newRow("two spaces") << QByteArray("1  0") << -1 << -1;
    QTest::newRow("column missing") << QByteArray("1") << -1 << -1;
    QTest::newRow("empty") << QByteArray() << -1 << -1;
}

void TestSettingsFile::grid_positions()
{
    QFETCH(QByteArray, value);
    QFETCH(int, row);
    QFETCH(int, column);
    const auto position = grid_position(value.toStdString());
    QCOMPARE(position.has_value(), row >= 0);
    if (position)
        QCOMPARE(*position, std::make_pair(row, column));
}

void TestSettingsFile::load_summaries_data()
{
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<int>("unrecognised");
    QTest::addColumn<QString>("summary");
    QTest::newRow("all applied") << QStringList{} << 0 << "Settings file applied";
    QTest::newRow("one skipped")
        << QStringList{"Buzzer"} << 0
        << "Settings file applied, 1 entry skipped: Buzzer (see the event log: /l/KM_log.txt)";
    QTest::newRow("two, named in alphabetical order")
        << QStringList{"Limit Ports", "Buzzer"} << 0
        << "Settings file applied, 2 entries skipped: Buzzer, Limit Ports (see the event log: "
           "/l/KM_log.txt)";
    QTest::newRow("one line not recognised")
        << QStringList{} << 1
        << "Settings file applied, 1 line not recognised (see the event log: /l/KM_log.txt)";
    QTest::newRow("both") << QStringList{"Buzzer"} << 2
                          << "Settings file applied, 1 entry skipped: Buzzer; 2 lines not "
                             "recognised (see the event log: /l/KM_log.txt)";
}

void TestSettingsFile::load_summaries()
{
    QFETCH(QStringList, skipped);
    QFETCH(int, unrecognised);
    QFETCH(QString, summary);
    std::vector<std::string> names;
    for (const QString &name : skipped)
        names.push_back(name.toStdString());
    QCOMPARE(
        QString::fromStdString(load_summary(names, std::size_t(unrecognised), "/l/KM_log.txt")),
        summary);
    QCOMPARE(QString::fromStdString(settings_entry_name(SettingsEntry::buzzer)),
             QStringLiteral("Buzzer"));
}

void TestSettingsFile::file_lines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("holds_buzzer");
    QTest::addColumn<QByteArray>("buzzer");
    QTest::addColumn<QList<QByteArray>>("unrecognised");

    QTest::newRow("every line a label") << QByteArray("KM Control: //c2\nBuzzer: //B0\n") << true
                                        << QByteArray("//B0") << QList<QByteArray>{};
    QTest::newRow("label without a value")
        << QByteArray("Buzzer: \n") << true << QByteArray() << QList<QByteArray>{};
    QTest::newRow("absent") << QByteArray("KM Control: //c2\n") << false << QByteArray()
                            << QList<QByteArray>{};
    // A custom label is whatever the device reported.
    QTest::newRow("label inside an earlier line's value")
        << QByteArray("Data from mouse movement label 1: x Buzzer: //B1\nBuzzer: //B0\n") << true
        << QByteArray("//B0") << QList<QByteArray>{};
    QTest::newRow("label only inside a value")
        << QByteArray("Data from mouse movement label 1: x Buzzer: //B1\n") << false << QByteArray()
        << QList<QByteArray>{};
    QTest::newRow("mistyped label, free text, blank lines")
        << QByteArray("KM Control: //c2\nCursor Rolling //o0\n\n \t\nmy room\nBuzzer: //B0") << true
        << QByteArray("//B0") << QList<QByteArray>{"Cursor Rolling //o0", "my room"};
    QTest::newRow("label not at the line start")
        << QByteArray(" Buzzer: //B1\n") << false << QByteArray()
        << QList<QByteArray>{" Buzzer: //B1"};
}

void TestSettingsFile::file_lines()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, holds_buzzer);
    QFETCH(QByteArray, buzzer);
    QFETCH(QList<QByteArray>, unrecognised);
    const std::string file = text.toStdString();
    QCOMPARE(holds_entry(file, "Buzzer: "), holds_buzzer);
    QCOMPARE(QByteArray::fromStdString(entry_value_in(file, "Buzzer: ")), buzzer);
    QList<QByteArray> lines;
    for (const std::string &line : unrecognised_lines(file))
        lines << QByteArray::fromStdString(line);
    QCOMPARE(lines, unrecognised);
}

void TestSettingsFile::save_writes_the_page_state()
{
    const QString path = dir.filePath(QStringLiteral("typical.txt"));
    DialogSeen seen;
    s.driver.clear_messages();
    s.driver.then(choose_file(path, &seen));
    QVERIFY(click("pushButton_Create_Settings_File"));
    QVERIFY(s.driver.wait_done());

    QCOMPARE(seen.title, QStringLiteral("Save Settings File"));
    QCOMPARE(seen.directory, QDir::homePath());
    QCOMPARE(seen.filters, QStringList{QStringLiteral("Text files (*.txt)")});
    QVERIFY(seen.save_mode);
    QCOMPARE(s.driver.messages(), QStringList{QStringLiteral("File saved: ") + path});
    QCOMPARE(read_all(path), typical_settings_file);

    // Saving over it replaces it whole, after the dialog's own question; a slot text that
    // came with a carriage return inside its line is still one line. The device sends those
    // replies in place of its own, and stays silent while the save asks it again.
    QVERIFY(s.sim.fault("silent"));
    s.sim.clear();
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    QVERIFY(s.sim.wait_for_commands(3));
    std::string replies = typical_settings + typical_status + typical_layout;
    replies.replace(replies.find("Buzzer: on"), 10, "Buzzer: off");
    replies.insert(replies.find("SLOW\n") + 2, "\r");
    QVERIFY(s.sim.say(QByteArray::fromStdString(replies)));
    QVERIFY(s.wait_until_live());
    QCOMPARE(s.view().custom_labels()[0]->text(), QStringLiteral("050 050 SL\rOW"));
    s.driver.clear_messages();
    s.driver.then(choose_file(path, &seen)).then_message([](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->button(QMessageBox::Yes)->click();
    });
    QVERIFY(click("pushButton_Create_Settings_File"));
    QVERIFY(s.driver.wait_done());
    QTRY_COMPARE(s.driver.messages().size(), 2);
    QCOMPARE(s.driver.messages().last(), QStringLiteral("File saved: ") + path);
    QByteArray expected = typical_settings_file;
    expected.replace("Buzzer: //B1", "Buzzer: //B0");
    QCOMPARE(read_all(path), expected);
    QVERIFY(s.sim.fault("off silent"));
    QVERIFY(read_device_again());
}

void TestSettingsFile::cancelled_save_writes_nothing()
{
    s.driver.clear_messages();
    s.driver.then([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    QVERIFY(click("pushButton_Create_Settings_File"));
    QVERIFY(s.driver.wait_done());
    QVERIFY(s.driver.messages().isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
}

void TestSettingsFile::failed_save_is_reported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("path is a folder") << QStringLiteral("folder.txt") << true;
    QTest::newRow("folder does not exist") << QStringLiteral("missing/settings.txt") << false;
}

void TestSettingsFile::failed_save_is_reported()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    const QString path = dir.filePath(name);

    DialogSeen seen;
    s.driver.clear_messages();
    s.driver.then(choose_file(path, &seen, folder));
    QVERIFY(click("pushButton_Create_Settings_File"));
    QVERIFY(s.driver.wait_done());
    QTRY_COMPARE(s.driver.messages().size(), 1);
    QVERIFY2(
        s.driver.messages().first().startsWith(QStringLiteral("Could not save the settings file ")),
        qPrintable(s.driver.messages().first()));
    // The file and the reason.
    QVERIFY(s.driver.messages().first().contains(QDir::toNativeSeparators(path) + ": "));
    QVERIFY(!s.driver.messages().first().endsWith(": "));
    QCOMPARE(s.driver.message_icons().first(), int(QMessageBox::Warning));
    QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).isDir(), folder);
}

void TestSettingsFile::name_without_suffix_gets_txt_and_dialogs_open_where_it_went()
{
    const QString folder = dir.filePath(QStringLiteral("room files"));
    QVERIFY(QDir().mkpath(folder));
    DialogSeen seen;
    s.driver.clear_messages();
    s.driver.then(choose_file(folder + QStringLiteral("/room-12"), &seen));
    QVERIFY(click("pushButton_Create_Settings_File"));
    QVERIFY(s.driver.wait_done());
    const QString saved = folder + QStringLiteral("/room-12.txt");
    QTRY_COMPARE(s.driver.messages(), QStringList{QStringLiteral("File saved: ") + saved});
    QCOMPARE(read_all(saved), typical_settings_file);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/room-12")));
    // A name with a suffix of its own keeps it.
    s.driver.clear_messages();
    s.driver.then(choose_file(folder + QStringLiteral("/room-12.cfg"), &seen));
    QVERIFY(click("pushButton_Create_Settings_File"));
    QVERIFY(s.driver.wait_done());
    QTRY_COMPARE(s.driver.messages().size(), 1);
    QVERIFY(QFile::exists(folder + QStringLiteral("/room-12.cfg")));
    QCOMPARE(seen.directory, folder); // the save dialog opened where the last save went

    // The load dialog, titled like the save dialog, opens there too; cancelled, it loads
    // nothing.
    s.driver.then([&](QWidget *w) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
            seen.directory = dialog->directory().absolutePath();
            seen.title = dialog->windowTitle();
            dialog->reject();
        }
    });
    QVERIFY(click("pushButton_Load_Settings_File"));
    QVERIFY(s.driver.wait_done());
    QCOMPARE(seen.directory, folder);
    QCOMPARE(seen.title, QStringLiteral("Load Settings File"));
}

QTEST_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
