// The configuration page's command builders and appliers, without a link: exact word
// comparisons, the buzzer state held in the two buttons, number formatting.
#include "device/command_text.h"
#include "support/main_window_probe.h"
#include "support/modal_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <memory>

class TestConfigAppliers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void append_number_data();
    void append_number();
    void builders_read_the_controls_data();
    void builders_read_the_controls();
    void word_appliers_compare_exactly_data();
    void word_appliers_compare_exactly();
    void buzzer_state_data();
    void buzzer_state();

private:
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
    std::unique_ptr<MainWindowProbe> probe;
};

void TestConfigAppliers::initTestCase()
{
    // The wizard is cancelled at its first dialog: no link, nothing sent.
    ModalDriver driver;
    driver.then_close();
    window = std::make_unique<KM_Configuration_Tool_Quorin>();
    probe = std::make_unique<MainWindowProbe>(*window);
}

void TestConfigAppliers::cleanupTestCase()
{
    probe.reset();
    window.reset();
}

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

void TestConfigAppliers::builders_read_the_controls_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");

    QTest::newRow("KM control channel 1") << "comboBox_KM_Control" << 0 << "//c1";
    QTest::newRow("KM control channel 4") << "comboBox_KM_Control" << 3 << "//c4";
    QTest::newRow("KM control none selected") << "comboBox_KM_Control" << -1 << "//c0";
    QTest::newRow("USB control channel 3") << "comboBox_USB_Control" << 2 << "//u3";
    QTest::newRow("two ports") << "comboBox_Select_active_port" << 0 << "//D2";
    QTest::newRow("four ports") << "comboBox_Select_active_port" << 2 << "//D4";
    QTest::newRow("absolute mode") << "comboBox_Select_Display_Mode" << 0 << "//ks";
    QTest::newRow("relative mode") << "comboBox_Select_Display_Mode" << 1 << "//km";
    QTest::newRow("mode none selected") << "comboBox_Select_Display_Mode" << -1 << "//km";
    QTest::newRow("rolling off") << "comboBox_Enable_or_Disable_Cursor_Roll" << 0 << "//o0";
    QTest::newRow("rolling on") << "comboBox_Enable_or_Disable_Cursor_Roll" << 1 << "//o1";
    QTest::newRow("rolling none selected")
        << "comboBox_Enable_or_Disable_Cursor_Roll" << -1 << "//o1";
}

void TestConfigAppliers::builders_read_the_controls()
{
    QFETCH(QString, combo);
    QFETCH(int, index);
    QFETCH(QString, expected);

    probe->controls_live() = false;
    auto *box = window->findChild<QComboBox *>(combo);
    QVERIFY(box);
    box->setCurrentIndex(index);
    QCOMPARE(box->currentIndex(), index);

    std::string command;
    if (combo == "comboBox_KM_Control")
        command = probe->km_control_command();
    else if (combo == "comboBox_USB_Control")
        command = probe->usb_control_command();
    else if (combo == "comboBox_Select_active_port")
        command = probe->active_ports_command();
    else if (combo == "comboBox_Select_Display_Mode")
        command = probe->mouse_mode_command();
    else
        command = probe->cursor_rolling_command();
    QCOMPARE(QString::fromStdString(command), expected);
}

void TestConfigAppliers::word_appliers_compare_exactly_data()
{
    QTest::addColumn<bool>("rolling"); // false: the mouse mode applier
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("relative word") << false << QByteArray("Relative Mouse Mode") << 1;
    QTest::newRow("relative command") << false << QByteArray("//km") << 1;
    QTest::newRow("relative lower case") << false << QByteArray("relative mouse mode") << 0;
    QTest::newRow("relative with CR") << false << QByteArray("Relative Mouse Mode\r") << 0;
    QTest::newRow("absolute command") << false << QByteArray("//ks") << 0;
    QTest::newRow("mode absent") << false << QByteArray("0") << 0;
    QTest::newRow("enabled word") << true << QByteArray("Enabled") << 1;
    QTest::newRow("enabled command") << true << QByteArray("//o1") << 1;
    QTest::newRow("enabled lower case") << true << QByteArray("enabled") << 0;
    QTest::newRow("enabled with CR") << true << QByteArray("Enabled\r") << 0;
    QTest::newRow("rolling empty") << true << QByteArray() << 0;
}

void TestConfigAppliers::word_appliers_compare_exactly()
{
    QFETCH(bool, rolling);
    QFETCH(QByteArray, value);
    QFETCH(int, expected);

    QComboBox *box = rolling ? probe->ui().comboBox_Enable_or_Disable_Cursor_Roll
                             : probe->ui().comboBox_Select_Display_Mode;
    probe->controls_live() = false;
    box->setCurrentIndex(1 - expected); // the applier has to move it
    if (rolling)
        probe->apply_cursor_rolling(value.toStdString());
    else
        probe->apply_mouse_mode(value.toStdString());
    QCOMPARE(box->currentIndex(), expected);
}

void TestConfigAppliers::buzzer_state_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("buzzer_on");

    QTest::newRow("on") << QByteArray("on") << true;
    QTest::newRow("stored command") << QByteArray("//B1") << true;
    QTest::newRow("on with CR") << QByteArray("on\r") << false;
    QTest::newRow("capital On") << QByteArray("On") << false;
    QTest::newRow("off") << QByteArray("off") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestConfigAppliers::buzzer_state()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, buzzer_on);

    auto &ui = probe->ui();
    // Start from the opposite state.
    ui.pushButton_ON_Beep->setEnabled(buzzer_on);
    ui.pushButton_OFF_Beep->setEnabled(!buzzer_on);
    probe->apply_buzzer_state(value.toStdString());
    QCOMPARE(ui.pushButton_ON_Beep->isEnabled(), !buzzer_on);
    QCOMPARE(ui.pushButton_OFF_Beep->isEnabled(), buzzer_on);
    QCOMPARE(QString::fromStdString(probe->buzzer_command()), buzzer_on ? "//B1" : "//B0");
}

QTEST_MAIN(TestConfigAppliers)

#include "tst_config_appliers.moc"
