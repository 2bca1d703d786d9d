// The device's settings as a value: parsed from the replies, saved as the file the window
// writes, and read back from a file with what it skipped and did not recognise.
#include "device/device_settings.h"
#include "settingsfile/settings_document.h"
#include "settingsfile/settings_text.h"
#include "support/sample_replies.h"
#include "support/sample_settings.h"

#include <QTest>

#include <algorithm>

namespace {

DeviceSettings typical()
{
    return read_device_replies({typical_settings, typical_status, typical_layout}, {}).settings;
}

std::string every_replaced(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text without the lines that start with one of the prefixes.
std::string without_lines(const std::string &text, const QStringList &prefixes)
{
    std::string kept;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size() - 1) + 1;
        const std::string line = text.substr(from, end - from);
        if (std::none_of(prefixes.begin(), prefixes.end(), [&](const QString &prefix) {
                return line.rfind(prefix.toStdString(), 0) == 0;
            }))
            kept += line;
        from = end;
    }
    return kept;
}

const std::string typical_file = typical_settings_file.toStdString();

} // namespace

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(ChannelLayout)

class TestDeviceSettings : public QObject
{
    Q_OBJECT

private slots:
    void typical_replies_save_as_the_window_saves();
    void replies_read_key_by_key_data();
    void replies_read_key_by_key();
    void layout_that_cannot_be_shown_keeps_the_old_one();
    void channel_reports();
    void channel_report_numbers_data();
    void channel_report_numbers();
    void status_replies_data();
    void status_replies();
    void custom_setting_problems_data();
    void custom_setting_problems();
    void connected_layouts_data();
    void connected_layouts();
    void reading_a_file_data();
    void reading_a_file();
    void file_round_trip_data();
    void file_round_trip();
    void every_entry_round_trip_data();
    void every_entry_round_trip();
    void differences_name_the_entries();
};

void TestDeviceSettings::typical_replies_save_as_the_window_saves()
{
    const DeviceSettings s = typical();
    QCOMPARE(s.km_control, 3);
    QCOMPARE(s.usb_control, 2);
    QCOMPARE(s.port_limit, 3);
    QCOMPARE(s.relative_mouse, Toggle::on);
    QCOMPARE(s.cursor_rolling, Toggle::on);
    QCOMPARE(s.buzzer, Toggle::on);
    QCOMPARE(s.hotkey, std::string("Scroll Lock + Scroll Lock"));
    QCOMPARE(s.custom_name(1), std::string("SLOWMOVE"));
    QCOMPARE(s.resolutions, (std::array<int, 4>{11, 1, 9, 10}));
    QCOMPARE(QByteArray::fromStdString(settings_file_text(s)), typical_settings_file);
}

void TestDeviceSettings::replies_read_key_by_key_data()
{
    QTest::addColumn<DeviceSettings>("before");
    QTest::addColumn<std::string>("settings");
    QTest::addColumn<std::string>("status");
    QTest::addColumn<std::string>("layout");
    QTest::addColumn<QStringList>("unread");
    // The file a save writes of what the replies gave: the entries of the settings never
    // read are missing, every other entry holds what the device said.
    QTest::addColumn<std::string>("file");

    const DeviceSettings unknown;
    const QStringList resolution_lines = {"Resolution channel"};
    QTest::newRow("typical") << unknown << typical_settings << typical_status << typical_layout
                             << QStringList{} << typical_file;
    QTest::newRow("CR LF line ends")
        << unknown << every_replaced(typical_settings, "\n", "\r\n")
        << every_replaced(typical_status, "\n", "\r\n")
        << every_replaced(typical_layout, "\n", "\r\n") << QStringList{} << typical_file;
    QTest::newRow("no resolution entry: the rest is read")
        << unknown << replaced(typical_settings, "Channels resolution:", "Channels:")
        << typical_status << typical_layout << QStringList{"Channels resolution:"}
        << without_lines(typical_file, resolution_lines);
    DeviceSettings other = typical();
    other.resolutions = {2, 3, 4, 5};
    QTest::newRow("no resolution entry: the resolutions known stay")
        << other << replaced(typical_settings, "Channels resolution:", "Channels:")
        << typical_status << typical_layout << QStringList{"Channels resolution:"}
        << settings_file_text(other);
    QTest::newRow("resolution entry with nothing after it")
        << unknown
        << without_lines(typical_settings, {"Buzzer", "Channels resolution"}) +
               "Channels resolution:"
        << typical_status << typical_layout << QStringList{"Channels resolution:"}
        << without_lines(typical_file, resolution_lines + QStringList{"Buzzer"});
    QTest::newRow("port limit not a number")
        << unknown << replaced(typical_settings, "Limit: 3", "Limit: x") << typical_status
        << typical_layout << QStringList{"KM Port Limit: "}
        << without_lines(typical_file, {"Limit Ports"});
    QTest::newRow("port limit missing: not asked again")
        << unknown << without_lines(typical_settings, {"KM Port Limit"}) << typical_status
        << typical_layout << QStringList{} << without_lines(typical_file, {"Limit Ports"});
    // Without all four names the lists hold no custom items: the resolutions that name one
    // (channels 1 and 4) select nothing.
    QTest::newRow("slot one short of its name")
        << unknown << replaced(typical_settings, "200 200 FAST", "200 200") << typical_status
        << typical_layout << QStringList{"C3\t"}
        << without_lines(typical_file,
                         {"Custom mouse movement setting 3", "Data from mouse movement label 3",
                          "Resolution channel 1", "Resolution channel 4"});
    QTest::newRow("slot missing: the slot known stays")
        << typical() << replaced(typical_settings, "C4\t", "X4\t") << typical_status
        << typical_layout << QStringList{"C4\t"} << typical_file;
    QTest::newRow("mode and buzzer missing: not asked again")
        << unknown << without_lines(typical_settings, {"KM tracking mode", "Buzzer"})
        << typical_status << typical_layout << QStringList{}
        << without_lines(typical_file, {"Mouse Mode", "Buzzer"});
    QTest::newRow("status reply without its channels")
        << unknown << typical_settings << std::string("Current Hotkey Trigger: F12\n")
        << typical_layout << QStringList{} << without_lines(typical_file, {"KM Control", "USB"});
    QTest::newRow("layout without channel 4")
        << unknown << typical_settings << typical_status << std::string("//FF01B05FF02B06FF03B07\n")
        << QStringList{"//FF"} << without_lines(typical_file, {"Grid settings", "Coordinates"});
    QTest::newRow("no reply texts: nothing changes")
        << typical() << std::string() << std::string() << std::string() << QStringList{}
        << typical_file;
}

// Each reply, and each key of a reply, is read on its own: what cannot be read leaves its
// setting as it was and asks for the cycle again; everything else is taken.
void TestDeviceSettings::replies_read_key_by_key()
{
    QFETCH(DeviceSettings, before);
    QFETCH(std::string, settings);
    QFETCH(std::string, status);
    QFETCH(std::string, layout);
    QFETCH(QStringList, unread);
    QFETCH(std::string, file);
    const RepliesReading reading = read_device_replies({settings, status, layout}, before);
    QStringList keys;
    for (const std::string &key : reading.unread)
        keys << QString::fromStdString(key);
    QCOMPARE(keys, unread);
    QCOMPARE(reading.whole(), unread.isEmpty());
    QCOMPARE(QByteArray::fromStdString(settings_file_text(reading.settings)),
             QByteArray::fromStdString(file));
}

void TestDeviceSettings::layout_that_cannot_be_shown_keeps_the_old_one()
{
    const DeviceSettings before = typical();
    for (const char *layout :
         {"//FF01B05FF02B05FF03B07FF04B08\n", "//FF01B05FF02B06FF03B07FF04B17\n"}) {
        const RepliesReading after = read_device_replies({{}, {}, layout}, before);
        QVERIFY(after.whole());
        QCOMPARE(after.settings.layout, before.layout);
    }
}

void TestDeviceSettings::channel_reports()
{
    const DeviceSettings before = typical();
    QCOMPARE(parse_channel_report("**C2\n", before)->settings.km_control, 2);
    QCOMPARE(parse_channel_report("**U4\n", before)->settings.usb_control, 4);
    const auto both = parse_channel_report("**M1\n", before);
    QVERIFY(both && both->settings.km_control == 1 && both->settings.usb_control == 1);
    // A resolution change: taken as a report, it changes no channel.
    const auto resolution = parse_channel_report("**CE 1 3\n**C2\n", before);
    QVERIFY(resolution && resolution->settings == before);
    QVERIFY(!parse_channel_report("Buzzer: on\n", before));
}

void TestDeviceSettings::channel_report_numbers_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<int>("km");
    // The conversion's complaint goes to whoever logs it.
    QTest::addColumn<bool>("complaint");
    QTest::newRow("number") << std::string("**C3\n") << true << 3 << false;
    QTest::newRow("leading blank and trailing CR")
        << std::string("**C 2\r\n") << true << 2 << false;
    QTest::newRow("nothing after the key") << std::string("**C\n") << false << 0 << false;
    QTest::newRow("no digits: logged, kept") << std::string("**Cx2\n") << true << 1 << true;
    QTest::newRow("out of range: logged, kept")
        << std::string("**C99999999999\n") << true << 1 << true;
    QTest::newRow("lowest int selects nothing")
        << std::string("**C-2147483648\n") << true << 0 << false;
    QTest::newRow("a channel the list lacks") << std::string("**C7\n") << true << 0 << false;
}

void TestDeviceSettings::channel_report_numbers()
{
    QFETCH(std::string, text);
    QFETCH(bool, reported);
    DeviceSettings before = typical();
    before.km_control = 1;
    const auto after = parse_channel_report(text, before);
    QCOMPARE(bool(after), reported);
    if (!after)
        return;
    QTEST(after->settings.km_control, "km");
    QTEST(!after->complaints.empty(), "complaint");
}

void TestDeviceSettings::status_replies_data()
{
    QTest::addColumn<std::string>("status");
    QTest::addColumn<std::string>("hotkey");
    QTest::addColumn<int>("km");
    QTest::addColumn<int>("usb");
    QTest::newRow("typical") << typical_status << std::string("Scroll Lock + Scroll Lock") << 3
                             << 2;
    QTest::newRow("channel 0 leaves the channels")
        << std::string("Current Hotkey Trigger: F12\nCurrent KM Control: 0\n"
                       "Current USB Control 0\n")
        << std::string("F12") << 4 << 4;
    QTest::newRow("hotkey empty") << std::string("Current Hotkey Trigger: \n") << std::string("0")
                                  << 4 << 4;
    QTest::newRow("keys missing: all kept")
        << std::string("//??\n") << std::string("before") << 4 << 4;
    QTest::newRow("no reply yet") << std::string() << std::string("before") << 4 << 4;
}

void TestDeviceSettings::status_replies()
{
    QFETCH(std::string, status);
    DeviceSettings before = typical();
    before.hotkey = "before";
    before.km_control = before.usb_control = 4;
    const RepliesReading after = read_device_replies({{}, status, {}}, before);
    QVERIFY(after.whole());
    QTEST(after.settings.hotkey, "hotkey");
    QTEST(after.settings.km_control, "km");
    QTEST(after.settings.usb_control, "usb");
}

void TestDeviceSettings::custom_setting_problems_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("problem");
    QTest::newRow("fits") << 0 << "CRAWL"
                          << "1"
                          << "500"
                          << "";
    QTest::newRow("the slot's own name again") << 1 << "slowmove"
                                               << "10"
                                               << "10"
                                               << "";
    QTest::newRow("no name") << 0 << ""
                             << "1"
                             << "1"
                             << "Enter name of setting";
    QTest::newRow("no X") << 0 << "A"
                          << ""
                          << "1"
                          << "Enter X for setting";
    QTest::newRow("no Y") << 0 << "A"
                          << "1"
                          << ""
                          << "Enter Y for setting";
    QTest::newRow("a fixed item, in other case") << 0 << "4k"
                                                 << "1"
                                                 << "1"
                                                 << "This custom name already exists";
    QTest::newRow("another slot's name") << 0 << "fast"
                                         << "1"
                                         << "1"
                                         << "This custom name already exists";
    QTest::newRow("speed 0") << 0 << "A"
                             << "0"
                             << "1"
                             << "Mouse Speed Range is between 1-500";
    QTest::newRow("speed 501") << 0 << "A"
                               << "1"
                               << "501"
                               << "Mouse Speed Range is between 1-500";
    QTest::newRow("not a number") << 0 << "A"
                                  << "fast"
                                  << "1"
                                  << "Mouse Speed Range is between 1-500";
}

void TestDeviceSettings::custom_setting_problems()
{
    QFETCH(int, slot);
    QFETCH(QString, name);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, problem);
    QCOMPARE(custom_setting_problem(typical(), slot, name, x, y), problem);
}

void TestDeviceSettings::connected_layouts_data()
{
    QTest::addColumn<ChannelLayout>("layout");
    QTest::addColumn<bool>("connected");
    QTest::newRow("row") << ChannelLayout{{{1, 0}, {1, 1}, {1, 2}, {1, 3}}} << true;
    QTest::newRow("square") << ChannelLayout{{{2, 2}, {2, 3}, {3, 2}, {3, 3}}} << true;
    QTest::newRow("T") << ChannelLayout{{{0, 1}, {1, 0}, {1, 1}, {1, 2}}} << true;
    QTest::newRow("two pairs") << ChannelLayout{{{0, 0}, {0, 1}, {3, 2}, {3, 3}}} << false;
    QTest::newRow("diagonal") << ChannelLayout{{{0, 0}, {1, 1}, {2, 2}, {3, 3}}} << false;
    QTest::newRow("two in one cell") << ChannelLayout{{{0, 0}, {0, 1}, {0, 1}, {0, 2}}} << false;
}

void TestDeviceSettings::connected_layouts()
{
    QFETCH(ChannelLayout, layout);
    QFETCH(bool, connected);
    QCOMPARE(is_connected_layout(layout), connected);
}

void TestDeviceSettings::reading_a_file_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QStringList>("not_recognised");
    QTest::addColumn<QStringList>("absent"); // entries neither sent nor skipped

    QTest::newRow("typical") << typical_file << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("CR LF") << replaced(typical_file, "\n", "\r\n") << QStringList{} << QStringList{}
                           << QStringList{};
    QTest::newRow("entry missing: not sent, not skipped")
        << replaced(typical_file, "Buzzer: //B1\n", "") << QStringList{} << QStringList{}
        << QStringList{"Buzzer"};
    QTest::newRow("not the label's command")
        << replaced(typical_file, "//D3", "//D7") << QStringList{"Limit Ports"} << QStringList{}
        << QStringList{};
    QTest::newRow("unknown line; blank lines not counted")
        << replaced(typical_file, "Buzzer:", "\n\nColour: red\n  \nBuzzer:") << QStringList{}
        << QStringList{"Colour: red"} << QStringList{};
    QTest::newRow("slot the device holds at speed 0")
        << replaced(replaced(typical_file, "C1 050 050 SLOW", "C1 000 000 SLOW"),
                    "label 1: 050 050 SLOW", "label 1: 000 000 SLOW")
        << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("slot past the device's buffer")
        << replaced(typical_file, "C4 400 400 TURBO", "C4 400 400 " + std::string(40, 'T'))
        // The custom resolutions stay: the device's own names may fill the slot.
        << QStringList{"Custom mouse movement setting 4"} << QStringList{} << QStringList{};
    QTest::newRow("label inside an earlier value")
        << replaced(replaced(typical_file, "label 1: 050 050 SLOW",
                             "label 1: 050 050 SLOW Buzzer: //B0"),
                    "Buzzer: //B1\n", "")
        << QStringList{} << QStringList{} << QStringList{"Buzzer"};
    QTest::newRow("slot labels too short: the custom items come from the commands")
        << replaced(typical_file, "label 4: 400 400 TURBO", "label 4: x") << QStringList{}
        << QStringList{} << QStringList{};
    QTest::newRow("two channels in one cell")
        << replaced(typical_file, "channel 2: 1 1", "channel 2: 1 0")
        << QStringList{"Grid settings"} << QStringList{} << QStringList{};
}

void TestDeviceSettings::reading_a_file()
{
    QFETCH(std::string, text);
    QFETCH(QStringList, skipped);
    QFETCH(QStringList, not_recognised);
    QFETCH(QStringList, absent);

    const SettingsFileReading reading = read_settings_text(text);
    QStringList skipped_names;
    for (const SettingsEntry entry : reading.skipped)
        skipped_names << QString::fromStdString(settings_entry_name(entry));
    skipped_names.sort();
    skipped.sort();
    QCOMPARE(skipped_names, skipped);
    QStringList lines;
    for (const std::string &line : reading.not_recognised)
        lines << QString::fromStdString(line);
    QCOMPARE(lines, not_recognised);
    for (const SettingsEntryRow &row : settings_entries) {
        const QString name = QString::fromStdString(settings_entry_name(row.entry));
        const bool sent = reading.value(row.entry).has_value();
        QCOMPARE(sent, !absent.contains(name) && !skipped.contains(name));
    }
    // A custom resolution taken means the settings have the custom items.
    if (const auto &resolution = reading.value(SettingsEntry::resolution_1))
        QCOMPARE(reading.settings.resolution_command(1), *resolution);
    // What is sent is the file's own text of the entry.
    if (const auto &buzzer = reading.value(SettingsEntry::buzzer))
        QCOMPARE(*buzzer, std::string("//B1"));
}

void TestDeviceSettings::file_round_trip_data()
{
    QTest::addColumn<DeviceSettings>("settings");
    QTest::newRow("typical") << typical();
    DeviceSettings slow = typical();
    slow.slot_texts[0] = "000 999 VERY SLOW";
    slow.layout = ChannelLayout{{{3, 3}, {0, 0}, {2, 1}, {1, 2}}};
    slow.buzzer = Toggle::off;
    slow.resolutions = {13, 0, 12, 2};
    QTest::newRow("slot speeds outside the page's range, layout, no buzzer") << slow;
    DeviceSettings partly = typical();
    partly.slot_texts[1].clear();
    partly.resolutions = {2, 0, 9, 1}; // no custom items without slot 2
    partly.relative_mouse = Toggle::unknown;
    partly.port_limit = 0;
    partly.layout.reset();
    QTest::newRow("partly known: no entries for the rest") << partly;
    QTest::newRow("nothing known: no entries") << DeviceSettings{};
}

void TestDeviceSettings::file_round_trip()
{
    QFETCH(DeviceSettings, settings);
    settings.hotkey.clear(); // shown, never saved
    const SettingsFileReading reading = read_settings_text(settings_file_text(settings));
    QVERIFY(reading.not_recognised.empty());
    QCOMPARE(QByteArray::fromStdString(settings_file_text(reading.settings)),
             QByteArray::fromStdString(settings_file_text(settings)));
    QVERIFY(reading.settings == settings);
    QVERIFY(settings_differences(reading, settings).empty());
}

void TestDeviceSettings::every_entry_round_trip_data()
{
    QTest::addColumn<SettingsEntry>("entry");
    for (const SettingsEntryRow &row : settings_entries)
        QTest::newRow(row.label) << row.entry;
}

// Entry by entry: the value the writer builds is the command its own row recognises and no
// other row's; taken in after the entries a load applies before it, it gives the value back;
// while its setting is unknown it has none, nor any line that belongs to it.
void TestDeviceSettings::every_entry_round_trip()
{
    QFETCH(SettingsEntry, entry);
    const SettingsEntryRow &row = settings_entry(entry);
    const DeviceSettings known = typical();
    const std::string value = settings_entry_value(known, entry);
    QVERIFY(!value.empty());

    const SettingsFileReading reading = read_settings_text(settings_file_text(known));
    QVERIFY(reading.value(entry));
    QCOMPARE(*reading.value(entry), value);
    for (const SettingsEntryRow &other : settings_entries) {
        if (other.entry != entry && other.sent)
            QVERIFY2(!read_settings_text(other.label + value + '\n').value(other.entry),
                     other.label);
    }

    std::vector<SettingsEntry> applied;
    for (const SettingsEntryRow &before : settings_entries) {
        applied.push_back(before.entry);
        if (before.entry == entry)
            break;
    }
    QCOMPARE(settings_entry_value(settings_with_entries({}, reading, applied), entry), value);

    QVERIFY(settings_entry_value({}, entry).empty());
    for (int k = 1; k <= row.following; ++k) {
        QVERIFY(!row.following_value(known, k).empty());
        QVERIFY(row.following_value({}, k).empty());
    }
}

void TestDeviceSettings::differences_name_the_entries()
{
    DeviceSettings device = typical();
    device.buzzer = Toggle::off;
    (*device.layout)[0] = {3, 3};
    device.usb_control = 0; // never reported: the device does not hold what the file says
    const auto differences = settings_differences(read_settings_text(typical_file), device);
    QCOMPARE(differences.size(), std::size_t(3));
    QCOMPARE(differences[0].entry, std::string("USB Control"));
    QCOMPARE(differences[0].file, std::string("//u2"));
    QCOMPARE(differences[0].device, std::string());
    QCOMPARE(differences[1].entry, std::string("Grid settings"));
    QCOMPARE(differences[1].device, std::string("//FF01B16FF02B06FF03B07FF04B08"));
    QCOMPARE(differences[2].entry, std::string("Buzzer"));
    QCOMPARE(differences[2].file, std::string("//B1"));
    QCOMPARE(differences[2].device, std::string("//B0"));
}

QTEST_APPLESS_MAIN(TestDeviceSettings)
#include "tst_device_settings.moc"
