// The window as a view of its session: what the session reports shows on the three pages and
// never goes back to the device, and what the user changes becomes the session's setting and
// the device's command.
#include "support/serial_session.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

DeviceSettings unlike_the_factory()
{
    DeviceSettings s;
    s.km_control = 3;
    s.usb_control = 2;
    s.port_limit = 3;
    s.relative_mouse = Toggle::on;
    s.cursor_rolling = Toggle::on;
    s.buzzer = Toggle::off;
    s.hotkey = "Ctrl + Alt + K";
    s.slot_texts = {"050 050 SLOW", "120 080 SLOW MOVE", "200 200 FAST", "400 400 TURBO"};
    s.resolutions = {11, 1, 9, 10};
    s.layout = ChannelLayout{{{1, 0}, {1, 1}, {2, 2}, {3, 3}}};
    return s;
}

} // namespace

class TestWindowBinding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void reported_settings_show_on_the_pages();
    void custom_names_follow_the_slots();
    void unknown_settings_show_nothing_selected();
    void user_change_is_the_sessions_request_data();
    void user_change_is_the_sessions_request();

private:
    std::unique_ptr<SerialSession> session;
};

void TestWindowBinding::initTestCase()
{
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    QVERIFY(session->wait_until_live());
    // No reply may change the pages while a test runs.
    QVERIFY(session->sim.fault("silent"));
}

void TestWindowBinding::cleanupTestCase()
{
    session.reset();
}

void TestWindowBinding::reported_settings_show_on_the_pages()
{
    const WindowView view = session->view();
    session->forget_commands();
    const DeviceSettings s = unlike_the_factory();
    emit view.session().settings_changed(s);

    QCOMPARE(view.combo("comboBox_KM_Control")->currentIndex(), 2);
    QCOMPARE(view.combo("comboBox_USB_Control")->currentIndex(), 1);
    QCOMPARE(view.combo("comboBox_Select_active_port")->currentIndex(), 1);
    QCOMPARE(view.combo("comboBox_Select_Display_Mode")->currentIndex(), 1);
    QCOMPARE(view.combo("comboBox_Enable_or_Disable_Cursor_Roll")->currentIndex(), 1);
    QVERIFY(view.button("pushButton_ON_Beep")->isEnabled());
    QVERIFY(!view.button("pushButton_OFF_Beep")->isEnabled());
    QCOMPARE(view.label("label_Current_Hotkey_Trigger_Data")->text(), "Ctrl + Alt + K");
    for (int n = 0; n < 4; ++n)
        QCOMPARE(view.custom_labels()[n]->text(),
                 QString::fromStdString(s.slot_texts[std::size_t(n)]));
    const QList<QComboBox *> lists = view.resolution_lists();
    for (int n = 0; n < 4; ++n) {
        QCOMPARE(lists[n]->count(), 13);
        QCOMPARE(lists[n]->currentIndex(), s.resolutions[std::size_t(n)] - 1);
    }
    QCOMPARE(lists[0]->itemText(10), "SLOWMOVE");
    QCOMPARE(view.grid_layout(), s.layout);
    // Three active ports: channel 4 is greyed and marked.
    QCOMPARE(view.cell_text(3, 3), "Channel 4\nINACTIVE");
    QCOMPARE(view.cell_text(2, 2), "Channel 3");

    // Shown, never sent back.
    QTest::qWait(300);
    QCOMPARE(session->sim.commands(), QList<QByteArray>());
    QCOMPARE(view.session().settings().km_control, 1); // the session's own value is unchanged
}

void TestWindowBinding::custom_names_follow_the_slots()
{
    const WindowView view = session->view();
    DeviceSettings s = unlike_the_factory();
    emit view.session().settings_changed(s);
    QCOMPARE(view.resolution_lists()[3]->itemText(12), "TURBO");

    // A slot without a name: the lists hold no custom item, and a channel on one selects none.
    s.slot_texts[3] = "400";
    s.resolutions = {1, 2, 3, 0};
    emit view.session().settings_changed(s);
    for (QComboBox *list : view.resolution_lists())
        QCOMPARE(list->count(), 9);
    QCOMPARE(view.resolution_lists()[3]->currentIndex(), -1);

    s.slot_texts[3] = "400 400 WARP";
    emit view.session().settings_changed(s);
    QCOMPARE(view.resolution_lists()[0]->itemText(12), "WARP");
    QCOMPARE(view.resolution_lists()[0]->count(), 13);
}

// A setting the device never gave: no item selected, an empty label, either beep button.
void TestWindowBinding::unknown_settings_show_nothing_selected()
{
    const WindowView view = session->view();
    emit view.session().settings_changed(unlike_the_factory());
    session->forget_commands();
    DeviceSettings s;
    s.km_control = 2;
    s.slot_texts[0] = "050 050 SLOW";
    emit view.session().settings_changed(s);

    QCOMPARE(view.combo("comboBox_KM_Control")->currentIndex(), 1);
    for (const char *list :
         {"comboBox_USB_Control", "comboBox_Select_active_port", "comboBox_Select_Display_Mode",
          "comboBox_Enable_or_Disable_Cursor_Roll"})
        QVERIFY2(view.combo(list)->currentIndex() == -1, list);
    QVERIFY(view.button("pushButton_ON_Beep")->isEnabled());
    QVERIFY(view.button("pushButton_OFF_Beep")->isEnabled());
    QCOMPARE(view.label("label_Current_Hotkey_Trigger_Data")->text(), QString());
    QCOMPARE(view.custom_labels()[0]->text(), "050 050 SLOW");
    QCOMPARE(view.custom_labels()[1]->text(), QString());
    for (QComboBox *list : view.resolution_lists()) {
        QCOMPARE(list->count(), 9);
        QCOMPARE(list->currentIndex(), -1);
    }
    // No layout reported: the grid keeps what it showed.
    QCOMPARE(view.grid_layout(), unlike_the_factory().layout);
    QTest::qWait(300);
    QCOMPARE(session->sim.commands(), QList<QByteArray>());
}

void TestWindowBinding::user_change_is_the_sessions_request_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("KM control") << "comboBox_KM_Control" << 3 << QByteArray("//c4");
    QTest::newRow("USB control") << "comboBox_USB_Control" << 0 << QByteArray("//u1");
    QTest::newRow("active ports") << "comboBox_Select_active_port" << 0 << QByteArray("//D2");
    QTest::newRow("mouse mode") << "comboBox_Select_Display_Mode" << 0 << QByteArray("//ks");
    QTest::newRow("resolution") << "comboBox_mouse_movement_resolution_setting_2" << 4
                                << QByteArray("//CE 2 5");
}

void TestWindowBinding::user_change_is_the_sessions_request()
{
    QFETCH(QString, list);
    QFETCH(int, index);
    QFETCH(QByteArray, command);

    const WindowView view = session->view();
    emit view.session().settings_changed(unlike_the_factory());
    session->forget_commands();
    QComboBox *combo = view.find<QComboBox>(list.toLatin1().constData());
    QVERIFY(combo->isEnabled());
    combo->setCurrentIndex(index);
    QVERIFY(session->sim.wait_for_commands(1));
    QCOMPARE(session->sim.commands(), QList<QByteArray>{command});

    // The session holds what it told the device: a save or a layout submit uses it.
    const DeviceSettings &held = view.session().settings();
    const std::string wanted = command.toStdString();
    const std::string sent[] = {held.km_control_command(), held.usb_control_command(),
                                held.port_limit_command(), held.mouse_mode_command(),
                                held.resolution_command(2)};
    QVERIFY(std::find(std::begin(sent), std::end(sent), wanted) != std::end(sent));
}

QTEST_MAIN(TestWindowBinding)

#include "tst_window_binding.moc"
