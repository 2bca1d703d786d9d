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

bool setting_of(const DeviceSettings &s, Setting setting)
{
    return setting == Setting::mouse_mode ? s.relative_mouse
           : setting == Setting::rolling  ? s.cursor_rolling
                                          : s.buzzer;
}

void set_setting(DeviceSettings &s, Setting setting, bool value)
{
    (setting == Setting::mouse_mode ? s.relative_mouse
     : setting == Setting::rolling  ? s.cursor_rolling
                                    : s.buzzer) = value;
}

} // namespace

Q_DECLARE_METATYPE(Setting)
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
    QTest::addColumn<bool>("expected");

    const std::string mode = "KM tracking mode: Relative Mouse Mode";
    const std::string rolling = "KM Cursor Rolling: Enabled";
    const std::string buzzer = "Buzzer: on";
    const Setting m = Setting::mouse_mode, r = Setting::rolling, b = Setting::buzzer;
    QTest::newRow("relative word") << m << mode << true;
    QTest::newRow("relative lower case")
        << m << std::string("KM tracking mode: relative mouse mode") << false;
    QTest::newRow("relative with CR") << m << mode + '\r' << false;
    QTest::newRow("mode absent") << m << std::string() << false;
    QTest::newRow("enabled word") << r << rolling << true;
    QTest::newRow("enabled lower case") << r << std::string("KM Cursor Rolling: enabled") << false;
    QTest::newRow("enabled with CR") << r << rolling + '\r' << false;
    QTest::newRow("rolling empty") << r << std::string("KM Cursor Rolling: ") << false;
    QTest::newRow("buzzer on") << b << buzzer << true;
    QTest::newRow("buzzer on with CR") << b << buzzer + '\r' << false;
    QTest::newRow("buzzer capital On") << b << std::string("Buzzer: On") << false;
    QTest::newRow("buzzer off") << b << std::string("Buzzer: off") << false;
    QTest::newRow("buzzer empty") << b << std::string("Buzzer: ") << false;
}

void TestConfigAppliers::reply_words_compare_exactly()
{
    QFETCH(Setting, setting);
    QFETCH(std::string, line);
    QFETCH(bool, expected);

    const std::string typical_line = setting == Setting::mouse_mode ? "KM tracking mode: "
                                     : setting == Setting::rolling  ? "KM Cursor Rolling: "
                                                                    : "Buzzer: ";
    std::string text = typical_settings;
    const std::size_t at = text.find(typical_line);
    QVERIFY(at != std::string::npos);
    text.replace(at, text.find('\n', at) - at + 1, line.empty() ? "" : line + '\n');
    // The reply has to move the setting: it starts from the other state.
    DeviceSettings before;
    set_setting(before, setting, !expected);
    const std::optional<DeviceSettings> after =
        parse_device_replies({text, typical_status, typical_layout}, before);
    QVERIFY(after);
    QCOMPARE(setting_of(*after, setting), expected);
    if (setting == Setting::buzzer)
        QCOMPARE(after->buzzer_command(), std::string(expected ? "//B1" : "//B0"));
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
    QCOMPARE(setting_of(reading.settings, setting), expected);
}

QTEST_APPLESS_MAIN(TestConfigAppliers)

#include "tst_config_appliers.moc"
