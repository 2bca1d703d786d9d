// The configuration page's values as texts: number formatting of the commands, and the exact
// words that the replies and the settings file set the mouse mode, cursor rolling and buzzer
// with.
#include "device/command_text.h"
#include "device/device_settings.h"
#include "settingsfile/settings_document.h"
#include "support/sample_replies.h"

#include <QTest>

namespace {

enum class Setting { mouse_mode, rolling, buzzer };

Toggle setting_of(const DeviceSettings &s, Setting setting)
{
    return setting == Setting::mouse_mode ? s.relative_mouse
           : setting == Setting::rolling  ? s.cursor_rolling
                                          : s.buzzer;
}

void set_setting(DeviceSettings &s, Setting setting, Toggle value)
{
    (setting == Setting::mouse_mode ? s.relative_mouse
     : setting == Setting::rolling  ? s.cursor_rolling
                                    : s.buzzer) = value;
}

} // namespace

Q_DECLARE_METATYPE(Setting)
Q_DECLARE_METATYPE(Toggle)
Q_DECLARE_METATYPE(std::string)

class TestConfigAppliers : public QObject
{
    Q_OBJECT

private slots:
    void append_number_data();
    void append_number();
    void reply_words_compare_exactly_data();
    void reply_words_compare_exactly();
    void stored_commands_compare_exactly_data();
    void stored_commands_compare_exactly();
};

void TestConfigAppliers::append_number_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");

    QTest::newRow("single digit") << "//c" << 1 << "//c1";
    QTest::newRow("no padding") << "//D" << 10 << "//D10";
    QTest::newRow("zero") << "//u" << 0 << "//u0";
    QTest::newRow("negative") << "//x" << -3 << "//x-3";
    QTest::newRow("empty prefix") << "" << 42 << "42";
}

void TestConfigAppliers::append_number()
{
    QFETCH(QString, prefix);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(::append_number(prefix.toStdString(), n)), expected);
}

void TestConfigAppliers::reply_words_compare_exactly_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<std::string>("line"); // the reply's line; empty: the key is missing
    QTest::addColumn<Toggle>("before");
    QTest::addColumn<Toggle>("expected");

    const std::string mode = "KM tracking mode: Relative Mouse Mode";
    const std::string rolling = "KM Cursor Rolling: Enabled";
    const std::string buzzer = "Buzzer: on";
    const Setting m = Setting::mouse_mode, r = Setting::rolling, b = Setting::buzzer;
    const Toggle on = Toggle::on, off = Toggle::off, unknown = Toggle::unknown;
    QTest::newRow("relative word") << m << mode << off << on;
    QTest::newRow("relative lower case")
        << m << std::string("KM tracking mode: relative mouse mode") << on << off;
    QTest::newRow("relative with CR LF") << m << mode + '\r' << off << on;
    QTest::newRow("relative with two CRs") << m << mode + "\r\r" << on << off;
    QTest::newRow("mode absent: unknown stays") << m << std::string() << unknown << unknown;
    QTest::newRow("mode absent: known stays") << m << std::string() << on << on;
    QTest::newRow("enabled word") << r << rolling << off << on;
    QTest::newRow("enabled lower case")
        << r << std::string("KM Cursor Rolling: enabled") << on << off;
    QTest::newRow("enabled with CR LF") << r << rolling + '\r' << off << on;
    QTest::newRow("rolling empty") << r << std::string("KM Cursor Rolling: ") << on << off;
    QTest::newRow("buzzer on") << b << buzzer << off << on;
    QTest::newRow("buzzer on with CR LF") << b << buzzer + '\r' << off << on;
    QTest::newRow("buzzer capital On") << b << std::string("Buzzer: On") << on << off;
    QTest::newRow("buzzer off") << b << std::string("Buzzer: off") << on << off;
    QTest::newRow("buzzer empty") << b << std::string("Buzzer: ") << on << off;
    QTest::newRow("buzzer absent") << b << std::string() << off << off;
}

void TestConfigAppliers::reply_words_compare_exactly()
{
    QFETCH(Setting, setting);
    QFETCH(std::string, line);
    QFETCH(Toggle, before);
    QFETCH(Toggle, expected);

    const std::string typical_line = setting == Setting::mouse_mode ? "KM tracking mode: "
                                     : setting == Setting::rolling  ? "KM Cursor Rolling: "
                                                                    : "Buzzer: ";
    std::string text = typical_settings;
    const std::size_t at = text.find(typical_line);
    QVERIFY(at != std::string::npos);
    text.replace(at, text.find('\n', at) - at + 1, line.empty() ? "" : line + '\n');
    DeviceSettings known;
    set_setting(known, setting, before);
    const RepliesReading after = read_device_replies({text, typical_status, typical_layout}, known);
    QVERIFY(after.whole());
    QCOMPARE(setting_of(after.settings, setting), expected);
    if (setting == Setting::buzzer)
        QCOMPARE(after.settings.buzzer_command(), std::string(expected == Toggle::on    ? "//B1"
                                                              : expected == Toggle::off ? "//B0"
                                                                                        : ""));
}

void TestConfigAppliers::stored_commands_compare_exactly_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<std::string>("line");
    QTest::addColumn<bool>("expected");

    QTest::newRow("relative command")
        << Setting::mouse_mode << std::string("Mouse Mode: //km") << true;
    QTest::newRow("absolute command")
        << Setting::mouse_mode << std::string("Mouse Mode: //ks") << false;
    QTest::newRow("enabled command")
        << Setting::rolling << std::string("Cursor Rolling: //o1") << true;
    QTest::newRow("disabled command")
        << Setting::rolling << std::string("Cursor Rolling: //o0") << false;
    QTest::newRow("buzzer command") << Setting::buzzer << std::string("Buzzer: //B1") << true;
    QTest::newRow("buzzer off command") << Setting::buzzer << std::string("Buzzer: //B0") << false;
}

void TestConfigAppliers::stored_commands_compare_exactly()
{
    QFETCH(Setting, setting);
    QFETCH(std::string, line);
    QFETCH(bool, expected);
    const SettingsFileReading reading = read_settings_text(line + '\n');
    QVERIFY(reading.skipped.empty());
    QCOMPARE(setting_of(reading.settings, setting), toggle_of(expected));
}

QTEST_APPLESS_MAIN(TestConfigAppliers)

#include "tst_config_appliers.moc"
