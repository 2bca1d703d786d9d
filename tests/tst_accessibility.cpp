// What assistive tools and keyboard users get: the connection indicator's state in words,
// a name for every control, and a Tab order that follows the layout.
#include "forms/desktop_look.h"
#include "support/accessibility.h"
#include "support/surfaces.h"

#include "forms/screen_reader_notice.h"
#include "log/event_log.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPalette>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

namespace {

QString accessible_name(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

// The text of the window's last notice for screen readers; empty when none was made.
QString last_notice(QWidget *window)
{
    auto *notice = window->findChild<QWidget *>(QStringLiteral("screen_reader_notice"),
                                                Qt::FindDirectChildrenOnly);
    return notice ? notice->accessibleName() : QString();
}

// Focus goes to a window's controls only while it is active (a popup may have taken that).
void activate(QWidget &window)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Makes the next notice tell itself from the last one.
void forget_notice(QWidget *window)
{
    if (auto *notice = window->findChild<QWidget *>(QStringLiteral("screen_reader_notice"),
                                                    Qt::FindDirectChildrenOnly))
        notice->setAccessibleName(QString());
}

} // namespace

class tst_accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void every_control_has_a_name_data();
    void every_control_has_a_name();
    void tab_order_follows_the_layout_data();
    void tab_order_follows_the_layout();
    void indicator_says_its_state();
    void layout_cells_move_with_the_keyboard_data();
    void layout_cells_move_with_the_keyboard();
    void tab_leaves_the_grid_data();
    void tab_leaves_the_grid();
    void page_buttons_report_the_current_page();
    void saved_values_are_in_the_tab_order();
    void fields_report_their_whole_text_data();
    void fields_report_their_whole_text();
    void actions_are_announced_data();
    void actions_are_announced();
    void notice_waits_for_the_burst();
    void focus_mark_on_every_control_data();
    void focus_mark_on_every_control();
    void focus_goes_to_the_counterpart();
    void factory_reset_question_data();
    void factory_reset_question();
    void resolution_lists_are_labelled();
    void hidden_grid_cells_are_not_showing();
    void connection_change_is_announced();
    void controls_that_send_are_disabled_without_link_data();
    void controls_that_send_are_disabled_without_link();
    void port_list_text_contrast();
    void silent_device_is_reported();
    void lists_say_label_and_value_data();
    void lists_say_label_and_value();
    void grid_says_the_current_cell_data();
    void grid_says_the_current_cell();
    void terminal_keeps_the_caret_while_read();

private:
    // The grid as the device's layout report draws it: the start-up layout, the four channels
    // in the top row (no test here changes the device's layout). Returns once Refresh is
    // enabled again and past its timers, so that it takes no focus afterwards.
    void redraw_grid_from_device()
    {
        QPushButton *refresh = session->view().button("pushButton_Refresh");
        QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 5000);
        QElapsedTimer clock;
        clock.start();
        refresh->click();
        QVERIFY(session->wait_until_live());
        const ChannelLayout top_row{{{0, 0}, {0, 1}, {0, 2}, {0, 3}}};
        QTRY_VERIFY(session->view().grid_layout() == top_row);
        QTest::qWait(int(std::max<qint64>(0, 1800 - clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 5000);
    }

    std::unique_ptr<SerialSession> session;
};

void tst_accessibility::initTestCase()
{
    // The layout the program shows: with the fonts it picks at start.
    adapt_look_to_platform();
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    QVERIFY(session->wait_until_live());
}

void tst_accessibility::cleanupTestCase()
{
    session.reset();
}

void tst_accessibility::every_control_has_a_name_data()
{
    add_surface_rows();
}

void tst_accessibility::every_control_has_a_name()
{
    QFETCH(SurfaceSource, surface);

    const std::shared_ptr<QWidget> root = show_surface(surface, *session);
    const QStringList unnamed = unnamed_controls(root.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(QLatin1Char('\n') + unnamed.join(QLatin1Char('\n'))));
}

void tst_accessibility::tab_order_follows_the_layout_data()
{
    add_surface_rows();
}

void tst_accessibility::tab_order_follows_the_layout()
{
    QFETCH(SurfaceSource, surface);

    const std::shared_ptr<QWidget> root = show_surface(surface, *session);
    const QStringList problems = focus_order_problems(root.get());
    QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
}

void tst_accessibility::indicator_says_its_state()
{
    const WindowView view = session->view();
    QPushButton *indicator = view.button("pushButton_Connection_Indicator");
    const QSize size = indicator->size();
    QCOMPARE(accessible_name(indicator), QStringLiteral("Connected"));
    QCOMPARE(indicator->toolTip(), QStringLiteral("Connected"));

    // A refresh keeps the indicator green until the device answers again.
    view.button("pushButton_Refresh")->click();
    QCOMPARE(accessible_name(indicator), QStringLiteral("Connected"));
    QVERIFY(session->wait_until_live());
    QCOMPARE(accessible_name(indicator), QStringLiteral("Connected"));

    // OFF right after a refresh, before the answer: the link is closed, so not connected.
    view.button("pushButton_Refresh")->click();
    view.button("pushButton_OFF_Connection")->click();
    QCOMPARE(accessible_name(indicator), QStringLiteral("Not connected"));
    QCOMPARE(indicator->toolTip(), QStringLiteral("Not connected"));
    QVERIFY(indicator->styleSheet().contains(QLatin1String("red")));

    view.button("pushButton_ON_Connection")->click();
    QTRY_COMPARE(accessible_name(indicator), QStringLiteral("Connected"));
    QCOMPARE(indicator->toolTip(), QStringLiteral("Connected"));
    QVERIFY(indicator->styleSheet().contains(QLatin1String("green")));
    QCOMPARE(indicator->size(), size);
}

void tst_accessibility::layout_cells_move_with_the_keyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("moved_to");
    QTest::addColumn<QString>("left_at");
    QTest::addColumn<QString>("said");
    // The start-up layout has the four channels in the top row.
    QTest::newRow("down into an empty cell") << int(Qt::Key_Down) << "1,0"
                                             << ""
                                             << "Channel 1 moved to row 2, column 1";
    QTest::newRow("onto another channel: undone")
        << int(Qt::Key_Right) << "0,1"
        << "Channel 1"
        << "Channel 1 cannot move there; it stays at row 1, column 1";
    QTest::newRow("off the grid: nothing") << int(Qt::Key_Up) << ""
                                           << "Channel 1"
                                           << "";
}

void tst_accessibility::layout_cells_move_with_the_keyboard()
{
    QFETCH(int, key);
    QFETCH(QString, moved_to);
    QFETCH(QString, left_at);
    QFETCH(QString, said);
    const WindowView view = session->view();
    QTableWidget *table = view.grid();
    view.button("TopologyAndDisplayBtn")->click();
    redraw_grid_from_device();
    table->setFocus();
    table->setCurrentCell(0, 0);
    forget_notice(&session->window());

    QTest::keyClick(table, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(last_notice(&session->window()), said);
    const auto text_at = [table](int row, int column) {
        const QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QString();
    };
    QCOMPARE(text_at(0, 0), left_at);
    if (left_at.isEmpty()) {
        const QStringList cell = moved_to.split(QLatin1Char(','));
        QCOMPARE(text_at(cell[0].toInt(), cell[1].toInt()), QStringLiteral("Channel 1"));
        // The layout Submit takes follows, as after a drop: channel 1 alone in the second
        // row is not one group with the others.
        session->forget_commands();
        session->driver.clear_messages();
        view.button("pushButtonSubmit")->click();
        QCOMPARE(session->driver.messages(),
                 QStringList{QStringLiteral("Failed to update, connect all displays")});
        QTest::qWait(200);
        QCOMPARE(session->sim.commands(), QList<QByteArray>());
    } else {
        QCOMPARE(text_at(0, 1), QStringLiteral("Channel 2"));
    }
    redraw_grid_from_device();
}

void tst_accessibility::tab_leaves_the_grid_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab") << false;
    QTest::newRow("Shift+Tab") << true;
}

void tst_accessibility::tab_leaves_the_grid()
{
    QFETCH(bool, backwards);
    const WindowView view = session->view();
    view.button("TopologyAndDisplayBtn")->click();
    QTableWidget *table = view.grid();
    session->window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&session->window()));
    table->setFocus();
    table->setCurrentCell(1, 1);
    // The arrows move within the grid.
    QTest::keyClick(table, Qt::Key_Right);
    QCOMPARE(table->currentColumn(), 2);
    QVERIFY(table->hasFocus());

    QTest::keyClick(table, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QWidget *const focused = QApplication::focusWidget();
    QVERIFY(focused != table);
    if (!backwards)
        QCOMPARE(focused, view.button("pushButtonSubmit"));
    QVERIFY(!table->isAncestorOf(focused));
}

void tst_accessibility::page_buttons_report_the_current_page()
{
    const WindowView view = session->view();
    QPushButton *const buttons[] = {view.button("ConfigurationBtn"),
                                    view.button("pushButton_Mouse_Speed_Settings"),
                                    view.button("TopologyAndDisplayBtn")};
    for (int page : {1, 2, 0}) {
        QTest::mouseClick(buttons[page], Qt::LeftButton);
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(buttons[i]);
            // Push buttons, not check boxes (the bridge makes a checkable object one); the
            // current page is in the description, which screen readers speak.
            QCOMPARE(button->role(), QAccessible::Button);
            QVERIFY(!button->state().checkable);
            QCOMPARE(bool(button->state().checked), i == page);
            QCOMPARE(button->text(QAccessible::Description),
                     i == page ? QStringLiteral("Current page") : QString());
        }
    }
    // Clicking the current page's button again keeps it checked.
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QVERIFY(buttons[0]->isChecked());
    // Pressed by an assistive tool, a page button shows its page.
    QAccessibleActionInterface *press =
        QAccessible::queryAccessibleInterface(buttons[1])->actionInterface();
    QVERIFY(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
    press->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(buttons[1]->isChecked());
    QVERIFY(!buttons[0]->isChecked());
    buttons[0]->click();
}

// The saved custom settings, the hotkey and the module of the network link are read by moving
// the focus onto them; each is named after its caption, which a label's text alone lacks.
void tst_accessibility::saved_values_are_in_the_tab_order()
{
    const WindowView view = session->view();
    QList<QWidget *> chain;
    QWidget *w = &session->window();
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
        w = w->nextInFocusChain();
    } while (w && w != &session->window());
    const auto name = [](QWidget *w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    QLabel *hotkey = view.label("label_Current_Hotkey_Trigger_Data");
    QVERIFY(!hotkey->text().isEmpty());
    QCOMPARE(name(hotkey), QStringLiteral("Current Hotkey Trigger: ") + hotkey->text());
    // The simulated device's slots.
    const QStringList slots_said{QStringLiteral("C1: X 050, Y 050, NAME SLOW"),
                                 QStringLiteral("C2: X 100, Y 100, NAME MEDIUM"),
                                 QStringLiteral("C3: X 200, Y 200, NAME FAST"),
                                 QStringLiteral("C4: X 400, Y 400, NAME TURBO")};
    QList<QWidget *> values{hotkey, view.label("label_current_Ip"),
                            view.label("label_name_of_USR")};
    for (int i = 0; i < 4; ++i) {
        QLabel *slot = view.label(qPrintable(QStringLiteral("label_Custom_%1").arg(i + 1)));
        QVERIFY(!slot->text().isEmpty());
        QCOMPARE(name(slot), slots_said[i]);
        values << slot;
    }
    for (QWidget *value : std::as_const(values))
        QVERIFY2(chain.contains(value), qPrintable(value->objectName()));
}

void tst_accessibility::fields_report_their_whole_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("an address") << "10.99.0.20";
    QTest::newRow("a number with leading zeros") << "050";
    QTest::newRow("a word") << "SLOW";
    QTest::newRow("one character") << "7";
    QTest::newRow("empty") << "";
}

// Screen readers join a field's attribute runs into the text they speak: one run, from start
// to end, whatever offset is asked about.
void tst_accessibility::fields_report_their_whole_text()
{
    QFETCH(QString, text);
    QLineEdit field(text);
    field.show();
    QAccessibleTextInterface *iface =
        QAccessible::queryAccessibleInterface(&field)->textInterface();
    QVERIFY(iface);
    const int length = int(text.size());
    QCOMPARE(iface->characterCount(), length);
    for (int offset = 0; offset <= length; ++offset) {
        int start = -1;
        int end = -1;
        iface->attributes(offset, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, length);
    }
    // As it is on focus: all selected, the caret at the end.
    field.selectAll();
    int start = -1;
    int end = -1;
    iface->selection(0, &start, &end);
    QCOMPARE(iface->text(start, end), text);
    QCOMPARE(iface->textAtOffset(std::max(0, length - 1), QAccessible::LineBoundary, &start, &end),
             text);

    // Edited through the interface as by typing: not a read-only field, not past a validator.
    auto *editable = static_cast<QAccessibleEditableTextInterface *>(
        QAccessible::queryAccessibleInterface(&field)->interface_cast(
            QAccessible::EditableTextInterface));
    QVERIFY(editable);
    editable->replaceText(0, length, QStringLiteral("123"));
    QCOMPARE(field.text(), QStringLiteral("123"));
    field.setReadOnly(true);
    editable->insertText(0, QStringLiteral("9"));
    QCOMPARE(field.text(), QStringLiteral("123"));

    // A password field gives no text at all.
    field.setReadOnly(false);
    field.setEchoMode(QLineEdit::Password);
    QCOMPARE(iface->text(0, iface->characterCount()), QString());
    QVERIFY(QAccessible::queryAccessibleInterface(&field)->state().passwordEdit);
}

void tst_accessibility::actions_are_announced_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("Soft Reset") << 0 << "pushButton_Soft_Reset" << QStringList{"Soft reset sent"};
    QTest::newRow("Refresh") << 0 << "pushButton_Refresh" << QStringList{"Settings read"};
    QTest::newRow("a custom setting's Submit")
        << 1 << "pushButton_Submit_Custom_Mouse_Movement_Settings"
        << QStringList{"Custom setting C1 sent", "The device reports C1: X 050, Y 050, NAME SLOW"};
}

void tst_accessibility::actions_are_announced()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QStringList, said);
    const WindowView view = session->view();
    const char *const pages[] = {"ConfigurationBtn", "pushButton_Mouse_Speed_Settings"};
    view.button(pages[page])->click();
    activate(session->window());
    QPushButton *pressed = view.button(qPrintable(button));
    QTRY_VERIFY_WITH_TIMEOUT(pressed->isEnabled(), 5000);
    forget_notice(&session->window());
    pressed->click();
    for (const QString &notice : said)
        QTRY_COMPARE_WITH_TIMEOUT(last_notice(&session->window()), notice, 6000);
    QVERIFY(session->wait_until_live());
    QTRY_VERIFY_WITH_TIMEOUT(view.button("pushButton_Refresh")->isEnabled(), 5000);
}

// A notice that waits for a burst: said once the window's events have paused, or after a few
// seconds of them at the most; the last one asked for is said.
void tst_accessibility::notice_waits_for_the_burst()
{
    QWidget window;
    window.show();
    activate(window);
    // Events go out only while a screen reader listens: the handler that sends them counts
    // each one so.
    const auto burst = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            note_accessibility_event();
            QTest::qWait(50);
        }
    };
    announce_after_burst(&window, QStringLiteral("first"));
    announce_after_burst(&window, QStringLiteral("Connected"));
    burst(1500);
    QCOMPARE(last_notice(&window), QString());
    QTRY_COMPARE_WITH_TIMEOUT(last_notice(&window), QStringLiteral("Connected"), 1000);

    // Events that go on and on do not hold it for ever.
    announce_after_burst(&window, QStringLiteral("Not connected"));
    QElapsedTimer clock;
    clock.start();
    while (last_notice(&window) != QLatin1String("Not connected") && clock.elapsed() < 8000)
        burst(100);
    QCOMPARE(last_notice(&window), QStringLiteral("Not connected"));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void tst_accessibility::focus_mark_on_every_control_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("configuration page") << 0;
    QTest::newRow("mouse speed page") << 1;
    QTest::newRow("layout page") << 2;
}

// Each control of the Tab order looks different with the focus than without, and a focused
// page button looks different from the current page's button.
void tst_accessibility::focus_mark_on_every_control()
{
    QFETCH(int, page);
    const WindowView view = session->view();
    QPushButton *const buttons[] = {view.button("ConfigurationBtn"),
                                    view.button("pushButton_Mouse_Speed_Settings"),
                                    view.button("TopologyAndDisplayBtn")};
    buttons[page]->click();
    QWidget &window = session->window();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList unmarked;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        // The indicator's look is its state (its name and tooltip say it).
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
            w->parentWidget()->inherits("QComboBox") ||
            w == view.button("pushButton_Connection_Indicator"))
            continue;
        window.setFocus();
        const QImage without = w->grab().toImage();
        w->setFocus(Qt::TabFocusReason);
        const QImage with = w->grab().toImage();
        if (with == without)
            unmarked << w->objectName();
    }
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QLatin1Char(' '))));

    QPushButton *other = buttons[(page + 1) % 3];
    if (other->isEnabled()) {
        other->setFocus(Qt::TabFocusReason);
        QVERIFY(other->grab().toImage() != buttons[page]->grab().toImage());
    }
    window.setFocus();
}

void tst_accessibility::focus_goes_to_the_counterpart()
{
    const WindowView view = session->view();
    view.button("ConfigurationBtn")->click();
    QPushButton *on = view.button("pushButton_ON_Connection");
    QPushButton *off = view.button("pushButton_OFF_Connection");
    QVERIFY(off->isEnabled());
    off->setFocus(Qt::TabFocusReason);
    QTest::keyClick(off, Qt::Key_Space);
    QVERIFY(!off->isEnabled());
    QCOMPARE(QApplication::focusWidget(), on);

    QTest::keyClick(on, Qt::Key_Space);
    QVERIFY(session->wait_until_live());
    QTRY_VERIFY(!on->isEnabled());
    QCOMPARE(QApplication::focusWidget(), off);

    // The buzzer's pair: the button pressed gives the focus to the other, and both say the
    // state (only the enabled one can be reached).
    QPushButton *beep_on = view.button("pushButton_ON_Beep");
    QPushButton *beep_off = view.button("pushButton_OFF_Beep");
    for (int press = 0; press < 2; ++press) {
        const bool buzzer_on = beep_off->isEnabled();
        QPushButton *pressed = buzzer_on ? beep_off : beep_on;
        QPushButton *other = buzzer_on ? beep_on : beep_off;
        pressed->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pressed, Qt::Key_Space);
        QVERIFY(!pressed->isEnabled());
        QCOMPARE(QApplication::focusWidget(), other);
        const QString state =
            buzzer_on ? QStringLiteral("The buzzer is off") : QStringLiteral("The buzzer is on");
        for (QPushButton *button : {beep_on, beep_off})
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description),
                     state);
    }

    // Refresh, pressed from the keyboard, disables itself for a while and keeps the focus all
    // the time; pressed again meanwhile it does nothing, and Tab goes on from it.
    QPushButton *refresh = view.button("pushButton_Refresh");
    refresh->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refresh, Qt::Key_Space);
    QVERIFY(!refresh->isEnabled());
    QTest::qWait(100);
    session->forget_commands();
    QTest::keyClick(refresh, Qt::Key_Space);
    QElapsedTimer clock;
    clock.start();
    while (!refresh->isEnabled() && clock.elapsed() < 4000) {
        QCOMPARE(QApplication::focusWidget(), refresh);
        QTest::qWait(20);
    }
    QVERIFY(refresh->isEnabled());
    QVERIFY(!session->sim.commands().contains("//rl"));
    QTest::qWait(1800); // past the timer that enables it too
    QCOMPARE(QApplication::focusWidget(), refresh);
    QVERIFY(session->wait_until_live());
    refresh->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refresh, Qt::Key_Space);
    QVERIFY(!refresh->isEnabled());
    QTest::keyClick(refresh, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != refresh);
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 4000);
    QVERIFY(session->wait_until_live());
}

void tst_accessibility::factory_reset_question_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("reset");
    QTest::newRow("Return") << QList<int>{Qt::Key_Return} << false;
    QTest::newRow("Enter") << QList<int>{Qt::Key_Enter} << false;
    QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << false;
    QTest::newRow("Tab to Confirm, then Return") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << true;
}

void tst_accessibility::factory_reset_question()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, reset);
    const WindowView view = session->view();
    view.button("ConfigurationBtn")->click();
    session->forget_commands();
    QStringList focus_at_start;
    session->driver.then([&](QWidget *dialog) {
        focus_at_start << (dialog->focusWidget() ? dialog->focusWidget()->objectName() : "none");
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    });
    view.button("pushButton_Factory_Reset")->click();
    QVERIFY(session->driver.wait_done());
    QCOMPARE(focus_at_start, QStringList{QStringLiteral("pushButton_Cancel")});
    if (reset) {
        QVERIFY(session->sim.wait_for_commands(1));
        QCOMPARE(session->sim.commands().value(0), QByteArray("//F"));
        QVERIFY(session->wait_until_live());
    } else {
        QTest::qWait(300);
        QVERIFY(!session->sim.commands().contains("//F"));
    }
}

void tst_accessibility::resolution_lists_are_labelled()
{
    const WindowView view = session->view();
    view.button("pushButton_Mouse_Speed_Settings")->click();
    const QList<QComboBox *> lists{view.combo("comboBox_mouse_movement_resolution_setting_1"),
                                   view.combo("comboBox_mouse_movement_resolution_setting_2"),
                                   view.combo("comboBox_mouse_movement_resolution_setting_3"),
                                   view.combo("comboBox_mouse_movement_resolution_setting_4")};
    for (int i = 0; i < 4; ++i) {
        const auto labels =
            QAccessible::queryAccessibleInterface(lists[i])->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        // The heading above the list shows the channel's number; screen readers, which name
        // a list by its label, hear the list's own name.
        QCOMPARE(labels[0].first->text(QAccessible::Name),
                 QStringLiteral("Resolution of channel %1").arg(i + 1));
        QVERIFY(!labels[0].first->state().invisible);
    }
}

void tst_accessibility::hidden_grid_cells_are_not_showing()
{
    const WindowView view = session->view();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view.grid());
    QPushButton *const buttons[] = {view.button("ConfigurationBtn"),
                                    view.button("pushButton_Mouse_Speed_Settings"),
                                    view.button("TopologyAndDisplayBtn")};
    for (int page : {0, 2, 1, 2}) {
        buttons[page]->click();
        int showing = 0;
        int cells = 0;
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface *child = table->child(i);
            if (child->role() != QAccessible::Cell)
                continue;
            ++cells;
            showing += child->state().invisible ? 0 : 1;
        }
        QCOMPARE(cells, 16);
        QCOMPARE(showing, page == 2 ? 16 : 0);
    }
    // The grid keeps its channels while hidden.
    QVERIFY(view.grid_layout().has_value());
}

// In-process, the notice object itself; tests/atspi/check_bus.py hears it on the bus.
void tst_accessibility::connection_change_is_announced()
{
    const WindowView view = session->view();
    const auto notice = [this]() -> QAccessibleInterface * {
        for (QObject *child : session->window().children()) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(child);
            if (iface && iface->role() == QAccessible::Notification)
                return iface;
        }
        return nullptr;
    };
    activate(session->window());
    view.button("pushButton_OFF_Connection")->click();
    // Once the burst of the window's changes has passed.
    QTRY_VERIFY(notice());
    QTRY_COMPARE_WITH_TIMEOUT(notice()->text(QAccessible::Name), QStringLiteral("Not connected"),
                              5000);
    QVERIFY(!notice()->state().invisible);
    view.button("pushButton_ON_Connection")->click();
    QVERIFY(session->wait_until_live());
    QTRY_COMPARE_WITH_TIMEOUT(notice()->text(QAccessible::Name), QStringLiteral("Connected"), 5000);
}

void tst_accessibility::controls_that_send_are_disabled_without_link_data()
{
    QTest::addColumn<bool>("refresh_first");
    QTest::newRow("Off") << false;
    // The replies of the refresh are still coming in as the link closes.
    QTest::newRow("Off right after Refresh") << true;
}

void tst_accessibility::controls_that_send_are_disabled_without_link()
{
    QFETCH(bool, refresh_first);
    const WindowView view = session->view();
    if (refresh_first) {
        view.button("pushButton_Refresh")->click();
        QTest::qWait(150);
    }
    view.button("pushButton_OFF_Connection")->click();
    const QList<QWidget *> senders{view.button("pushButton_ON_Beep"),
                                   view.button("pushButton_OFF_Beep"),
                                   view.button("pushButton_Factory_Reset"),
                                   view.button("pushButton_Soft_Reset"),
                                   view.combo("comboBox_KM_Control"),
                                   view.combo("comboBox_USB_Control"),
                                   view.combo("comboBox_Select_Display_Mode"),
                                   view.combo("comboBox_Select_active_port"),
                                   view.combo("comboBox_Enable_or_Disable_Cursor_Roll"),
                                   view.button("pushButtonSubmit"),
                                   view.button("pushButton_Submit_Custom_Mouse_Movement_Settings"),
                                   view.combo("comboBox_mouse_movement_resolution_setting_1")};
    // Past every timer a reply may have started.
    for (int wait = 0; wait < 2; ++wait) {
        for (QWidget *w : senders)
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QTest::qWait(2500);
    }
    view.button("pushButton_ON_Connection")->click();
    QVERIFY(session->wait_until_live());
}

namespace {
double relative_luminance(QColor c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b)
{
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn on an item: its background is the item's most frequent
// colour, its text the colour farthest from it (the glyphs' solid cores).
double item_contrast(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(background), QColor(it.key())));
    return best;
}
} // namespace

void tst_accessibility::port_list_text_contrast()
{
    session->view().button("ConfigurationBtn")->click();
    QComboBox *ports = session->view().combo("comboBox_SelectPort");
    QVERIFY(ports->count() > 0);
    // A dark desktop theme: light text on dark bases, where the list's own background is grey.
    const QPalette desktop = QApplication::palette();
    QPalette dark = desktop;
    for (QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
        dark.setColor(role, Qt::white);
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
        dark.setColor(role, QColor(40, 40, 40));
    QApplication::setPalette(dark);
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    ports->showPopup();
    QAbstractItemView *view = ports->view();
    QTRY_VERIFY(view->isVisible());
    // The item under the pointer is drawn selected, as the current one is.
    view->setCurrentIndex(view->model()->index(0, 0));
    view->selectionModel()->select(view->currentIndex(), QItemSelectionModel::ClearAndSelect);
    QTest::mouseMove(view->viewport(), view->visualRect(view->currentIndex()).center());
    QTest::qWait(100);
    const QImage image = view->viewport()->grab().toImage();
    // The current item (highlighted) and, when there is one, another.
    for (int row = 0; row < std::min(ports->count(), 2); ++row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        const double ratio = item_contrast(image, rect);
        qInfo("port list item %d: contrast %.2f:1", row, ratio);
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    }
    ports->hidePopup();
}

void tst_accessibility::silent_device_is_reported()
{
    const WindowView view = session->view();
    view.button("ConfigurationBtn")->click();
    QVERIFY(session->sim.fault("silent"));
    view.button("pushButton_OFF_Connection")->click();
    view.terminal()->clear();
    view.button("pushButton_ON_Connection")->click();
    const QString port = view.combo("comboBox_SelectPort")->currentText();
    const QString notice =
        QStringLiteral("No answer from the device on %1: check the cable and that the "
                       "device is on")
            .arg(port);
    QTest::qWait(2500);
    QVERIFY(!view.terminal()->toPlainText().contains(notice));
    QTRY_VERIFY_WITH_TIMEOUT(view.terminal()->toPlainText().contains(notice), 2000);
    QVERIFY(view.button("pushButton_Connection_Indicator")->toolTip().contains(notice));
    QFile log(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
              QStringLiteral("/KM_log.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains(notice));

    // Once the device answers, the window is connected as usual.
    QVERIFY(session->sim.fault("off"));
    view.button("pushButton_ON_Connection")->click();
    QVERIFY(session->wait_until_live());
    QCOMPARE(view.button("pushButton_Connection_Indicator")->toolTip(),
             QStringLiteral("Connected"));
}

void tst_accessibility::lists_say_label_and_value_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::newRow("labelled by its label") << "comboBox_KM_Control"
                                           << "KM Control";
    QTest::newRow("its own name beside a bare number")
        << "comboBox_mouse_movement_resolution_setting_1"
        << "Resolution of channel 1";
    QTest::newRow("its own name beside the number sign") << "comboBox_number_of_setting"
                                                         << "Custom setting number";
}

void tst_accessibility::lists_say_label_and_value()
{
    QFETCH(QString, list);
    QFETCH(QString, name);
    const WindowView view = session->view();
    auto *combo = session->window().findChild<QComboBox *>(list);
    QVERIFY(combo);
    QVERIFY(combo->count() > 1);
    QPushButton *const pages[] = {view.button("ConfigurationBtn"),
                                  view.button("pushButton_Mouse_Speed_Settings")};
    pages[combo->window()->isAncestorOf(view.find("page_1")) &&
                  view.find("page_1")->isAncestorOf(combo)
              ? 0
              : 1]
        ->click();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(combo);
    QCOMPARE(iface->role(), QAccessible::ComboBox);
    // The toolkit's own interface names a list by its value and has no text.
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Value), combo->currentText());
    QVERIFY(iface->textInterface());
    QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()),
             combo->currentText());
    // What a screen reader takes for the label's text says the same.
    for (const auto &label : iface->relations(QAccessible::Label))
        QVERIFY2(label.first->text(QAccessible::Name).startsWith(name),
                 qPrintable(label.first->text(QAccessible::Name)));

    // A change of the focused list with the keys is announced; the device gets it as before.
    const int index = combo->currentIndex();
    activate(session->window());
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    forget_notice(&session->window());
    QTest::keyClick(combo, index + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
    QVERIFY(combo->currentIndex() != index);
    QCOMPARE(last_notice(&session->window()), combo->currentText());
    QCOMPARE(iface->text(QAccessible::Value), combo->currentText());
    combo->setCurrentIndex(index);

    // A list without entries says its placeholder.
    QComboBox empty;
    empty.setPlaceholderText(QStringLiteral("Searching for modules…"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&empty)->text(QAccessible::Value),
             QStringLiteral("Searching for modules…"));
}

void tst_accessibility::grid_says_the_current_cell_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("said");
    QTest::newRow("a channel") << 0 << 2 << "Row 1, column 3: Channel 3";
    QTest::newRow("an empty cell") << 3 << 1 << "Row 4, column 2: empty";
}

void tst_accessibility::grid_says_the_current_cell()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, said);
    const WindowView view = session->view();
    QTableWidget *table = view.grid();
    view.button("TopologyAndDisplayBtn")->click();
    redraw_grid_from_device();
    // Entering the grid says the current cell.
    activate(session->window());
    view.button("pushButton_Refresh")->setFocus();
    table->setCurrentCell(row, column);
    forget_notice(&session->window());
    table->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(table->hasFocus());
    QCOMPARE(last_notice(&session->window()), said);
    // So does a step with an arrow key, onto the cell.
    table->setCurrentCell(row == 0 ? 1 : row - 1, column);
    forget_notice(&session->window());
    QTest::keyClick(table, row == 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(last_notice(&session->window()), said);
    QVERIFY(accessible_name(table).size() > 0);
    QVERIFY(QAccessible::queryAccessibleInterface(table)
                ->text(QAccessible::Description)
                .contains(QLatin1String("Ctrl")));
}

void tst_accessibility::terminal_keeps_the_caret_while_read()
{
    const WindowView view = session->view();
    view.button("ConfigurationBtn")->click();
    QTextEdit *terminal = view.terminal();
    QTRY_VERIFY(!terminal->toPlainText().isEmpty());
    QVERIFY(terminal->isReadOnly());
    activate(session->window());
    terminal->setFocus();
    QTRY_VERIFY(terminal->hasFocus());
    // Read-only, yet the keys move its caret.
    QTest::keyClick(terminal, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(terminal->textCursor().position(), 0);
    QTest::keyClick(terminal, Qt::Key_Down);
    const int reading_at = terminal->textCursor().position();
    QVERIFY(reading_at > 0);

    // New output arrives while it is read: the caret stays where the reader is.
    const int length = terminal->toPlainText().size();
    view.button("pushButton_Refresh")->click();
    terminal->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(terminal->toPlainText().size() != length, 10000);
    QTest::qWait(300);
    QCOMPARE(terminal->textCursor().position(), reading_at);
    QTest::keyClick(terminal, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(terminal->textCursor().position(), terminal->document()->characterCount() - 1);

    // Without the focus it follows the newest line.
    QTRY_VERIFY_WITH_TIMEOUT(view.button("pushButton_Refresh")->isEnabled(), 10000);
    view.button("ConfigurationBtn")->setFocus();
    QTRY_VERIFY(view.button("ConfigurationBtn")->hasFocus());
    QTextCursor start = terminal->textCursor();
    start.setPosition(0);
    terminal->setTextCursor(start);
    view.button("pushButton_Refresh")->click();
    QTRY_COMPARE_WITH_TIMEOUT(terminal->textCursor().position(),
                              terminal->document()->characterCount() - 1, 10000);
    QVERIFY(session->wait_until_live());
}

QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
