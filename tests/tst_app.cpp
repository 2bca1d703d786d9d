// Application shell: event log, notification and confirmation dialogs, the fatal warning,
// the main window frame and the connection-method dialog.
#include "app/km_configuration_tool.h"
#include "app/window_program.h"
#include "forms/desktop_look.h"
#include "forms/messages.h"
#include "forms/resource_images.h"
#include "forms/screen_fit.h"
#include "forms/yes_no_dialog.h"
#include "log/event_log.h"
#include "support/clicks.h"
#include "support/modal_driver.h"
#include "support/window_view.h"
#include "ui_configuration_page.h"
#include "ui_layout_page.h"
#include "ui_mouse_speed_page.h"
#include "wizard/select_connection_method_dialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <functional>
#include <memory>

namespace {

QStringList log_lines()
{
    QFile file(QString::fromStdString(log_file_path()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

const QRegularExpression
    stamped_line(QStringLiteral("^(.*)   \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"),
                 QRegularExpression::DotMatchesEverythingOption);

// The fill of a page button as drawn: just inside its frame, beside its text.
QColor button_fill(QPushButton *button)
{
    return button->grab().toImage().pixelColor(6, button->height() / 2);
}
const QColor selected_fill(77, 156, 238);
const QColor normal_fill(189, 189, 189);

// Child-process scenarios: run by the test binary itself with "--child NAME".
int run_child(const char *name)
{
    if (std::strcmp(name, "fatal") == 0) {
        open_log();
        write_log_line("before the end");
        ModalDriver driver;
        fatal_warning(nullptr, QStringLiteral("No available port"));
    }
    if (std::strcmp(name, "command line") == 0) {
        set_log_keeps_content(true);
        open_log();
        write_log_line("from the command line");
        close_log();
        return 0;
    }
    return 2;
}

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void log_lines_have_their_formats();
    void log_is_truncated_at_every_open();
    void log_that_cannot_be_opened_is_silent();
    void command_line_log_goes_after_the_window_lines();
    void message_box_look_data();
    void message_box_look();
    void message_box_close_button_acts_as_ok();
    void yes_no_dialog_result_data();
    void yes_no_dialog_result();
    void fatal_warning_ends_with_code_1_and_no_stop_line();
    void method_dialog_records_the_choice();
    void method_dialog_refuses_continue_without_choice();
    void main_window_starts_not_connected();
    void main_window_holds_every_page_control_data();
    void main_window_holds_every_page_control();
    void start_up_fit_on_a_small_screen_data();
    void start_up_fit_on_a_small_screen();
    void parts_give_way_in_width_data();
    void parts_give_way_in_width();
    void main_form_is_built_after_the_method_dialog();
    void first_dialog_closed_keeps_the_window_size();
    void on_without_a_method_runs_the_wizard();
    void resource_images_decode_data();
    void resource_images_decode();
    void page_buttons_switch_pages_data();
    void page_buttons_switch_pages();
    void return_presses_the_focused_button_data();
    void return_presses_the_focused_button();
    void return_in_the_confirmation_dialog_data();
    void return_in_the_confirmation_dialog();
    void normal_close_writes_the_stop_line();
};

void TestApp::log_lines_have_their_formats()
{
    QCOMPARE(open_log(), 1);
    write_log_line("Write data error");
    write_log_line("");
    write_log_line("two\nlines");
    write_log_line("Grüße");
    close_log();

    const QStringList lines = log_lines();
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.first(), QStringLiteral("Start........."));
    QCOMPARE(lines.last(), QStringLiteral("Stop........."));
    const auto stamped = [&](const QString &line) {
        return stamped_line.match(line);
    };
    QCOMPARE(stamped(lines[1]).captured(1), QStringLiteral("Write data error"));
    QVERIFY(lines[2].startsWith(QStringLiteral("   ")));
    QCOMPARE(stamped(lines[2]).captured(1), QString());
    QCOMPARE(lines[3], QStringLiteral("two"));
    QVERIFY(stamped(lines[4]).hasMatch());
    QCOMPARE(stamped(lines[4]).captured(1), QStringLiteral("lines"));
    QCOMPARE(stamped(lines[5]).captured(1), QStringLiteral("Grüße"));
}

void TestApp::log_is_truncated_at_every_open()
{
    open_log();
    write_log_line("first run");
    close_log();
    open_log();
    close_log();
    QCOMPARE(log_lines(), QStringList({"Start.........", "Stop........."}));
}

void TestApp::command_line_log_goes_after_the_window_lines()
{
    // A window's log is open while a command-line run adds to the same file.
    open_log();
    write_log_line("window before");
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--child", "command line"});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 0);
    write_log_line("window after");
    close_log();
    QStringList lines = log_lines();
    for (QString &line : lines)
        line.remove(QRegularExpression(QStringLiteral("   \\d{4}-.*$")));
    QCOMPARE(lines, QStringList({"Start.........", "window before", "Start......... (command line)",
                                 "from the command line", "Stop......... (command line)",
                                 "window after", "Stop........."}));
}

void TestApp::log_that_cannot_be_opened_is_silent()
{
    const QByteArray home = qgetenv("HOME");
    // A documents folder that cannot exist: its parent is a plain file.
    const QString blocker = QString::fromUtf8(home) + QStringLiteral("/not-a-folder");
    QFile(blocker).open(QIODevice::WriteOnly);
    ModalDriver driver; // records any box the failure would show
    qputenv("HOME", blocker.toUtf8());
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
    const int result = open_log();
    write_log_line("lost");
    close_log();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    QCOMPARE(result, -1);
    QCOMPARE(driver.messages(), QStringList());
}

void TestApp::message_box_look_data()
{
    QTest::addColumn<int>("icon");
    QTest::newRow("warning") << int(QMessageBox::Warning);
    QTest::newRow("information") << int(QMessageBox::Information);
}

void TestApp::message_box_look()
{
    QFETCH(int, icon);
    ModalDriver driver;
    QString font_family;
    int point_size = 0;
    driver.then_message([&](QWidget *w) {
        font_family = w->font().family();
        point_size = w->font().pointSize();
    });
    show_message(QStringLiteral("File saved"), QMessageBox::Icon(icon));
    QCOMPARE(driver.messages(), QStringList{"File saved"});
    QCOMPARE(driver.message_titles(), QStringList{"Information"});
    QCOMPARE(driver.message_icons(), QList<int>{icon});
    QVERIFY(driver.done());
    QCOMPARE(font_family, QStringLiteral("Segoe UI"));
    QCOMPARE(point_size, 12);
}

void TestApp::message_box_close_button_acts_as_ok()
{
    ModalDriver driver;
    driver.then_message([](QWidget *w) { w->close(); });
    show_message(QStringLiteral("Enter username"), QMessageBox::Warning);
    QCOMPARE(driver.messages(), QStringList{"Enter username"});
}

void TestApp::yes_no_dialog_result_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("result");
    QTest::newRow("confirm") << "pushButton_OK"
                             << "OK";
    QTest::newRow("cancel") << "pushButton_Cancel"
                            << "Cancel";
    QTest::newRow("close button") << "close"
                                  << "Cancel";
}

void TestApp::yes_no_dialog_result()
{
    QFETCH(QString, how);
    QFETCH(QString, result);
    ModalDriver driver;
    if (how == QLatin1String("close"))
        driver.then_close();
    else
        driver.then_click(how);
    Yes_No_Dialog dialog(QStringLiteral("Perform factory reset?"), QStringLiteral("Confirm"),
                         QStringLiteral("Cancel"));
    QCOMPARE(dialog.get_result(), QString()); // nothing chosen yet: no confirmation
    QCOMPARE(dialog.findChild<QPushButton *>("pushButton_OK")->text(), QStringLiteral("Confirm"));
    QCOMPARE(dialog.findChild<QLabel *>("label_message")->text(),
             QStringLiteral("Perform factory reset?"));
    QCOMPARE(dialog.size(), QSize(312, 100));
    dialog.exec();
    QCOMPARE(dialog.get_result(), result);
}

void TestApp::fatal_warning_ends_with_code_1_and_no_stop_line()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--child", "fatal"});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    const QStringList lines = log_lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Start........."));
    QCOMPARE(stamped_line.match(lines[1]).captured(1), QStringLiteral("before the end"));
}

void TestApp::method_dialog_records_the_choice()
{
    Select_connection_method_Dialog dialog;
    QVERIFY(!dialog.network_method_chosen() && !dialog.serial_method_chosen());
    QVERIFY(dialog.findChild<QRadioButton *>("radioButton_TCP_IP")->isChecked());
    QCOMPARE(dialog.size(), QSize(405, 170));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Quorin® Pylora Utility"));

    ModalDriver driver;
    driver.then_choose("radioButton_RS232", "pushButton_continue");
    dialog.exec();
    QVERIFY(dialog.serial_method_chosen() && !dialog.network_method_chosen());
    QVERIFY(!dialog.is_closed_by_user());

    // Reopened, it still shows the last choice; closing it keeps the recorded method.
    bool rs232_still_checked = false;
    driver.then([&](QWidget *w) {
        rs232_still_checked = w->findChild<QRadioButton *>("radioButton_RS232")->isChecked();
        w->close();
    });
    dialog.exec();
    QVERIFY(rs232_still_checked);
    QVERIFY(dialog.is_closed_by_user());
    QVERIFY(dialog.serial_method_chosen());

    // Escape is a close as well, also after a Continue.
    driver.then_choose("radioButton_TCP_IP", "pushButton_continue");
    dialog.exec();
    QVERIFY(!dialog.is_closed_by_user());
    driver.then([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    dialog.exec();
    QVERIFY(dialog.is_closed_by_user());
    QVERIFY(dialog.network_method_chosen());
}

void TestApp::method_dialog_refuses_continue_without_choice()
{
    Select_connection_method_Dialog dialog;
    ModalDriver driver;
    driver.then([](QWidget *w) {
        for (auto *radio : w->findChildren<QRadioButton *>()) {
            radio->setAutoExclusive(false);
            radio->setChecked(false);
        }
        ModalDriver::click(w, "pushButton_continue");
    });
    driver.then_accept_message();
    driver.then_choose("radioButton_TCP_IP", "pushButton_continue");
    dialog.exec();
    QCOMPARE(driver.messages(), QStringList{"Select connection method"});
    QVERIFY(dialog.network_method_chosen());
}

namespace {
// The main window with its wizard cancelled at the method dialog.
std::unique_ptr<KM_Configuration_Tool_Quorin> window_without_link()
{
    ModalDriver driver;
    driver.then_close();
    auto window = std::make_unique<KM_Configuration_Tool_Quorin>();
    return window;
}
} // namespace

void TestApp::main_window_starts_not_connected()
{
    auto window = window_without_link();
    const WindowView view(*window);
    window->show();
    QCOMPARE(window->size(), QSize(1305, 693));
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorin® Pylora Utility"));
    QVERIFY(view.button("pushButton_Connection_Indicator")
                ->styleSheet()
                .contains("background-color: red"));
    QVERIFY(view.button("pushButton_ON_Connection")->isEnabled());
    QVERIFY(!view.button("pushButton_OFF_Connection")->isEnabled());

    const QList<QWidget *> actions = {view.find("pushButton_Create_Settings_File"),
                                      view.find("pushButton_Load_Settings_File"),
                                      view.find("pushButton_Refresh"),
                                      view.find("pushButtonSubmit"),
                                      view.find("pushButton_Submit_Custom_Mouse_Movement_Settings"),
                                      view.find("pushButton_Factory_Reset"),
                                      view.find("pushButton_Soft_Reset"),
                                      view.find("pushButton_ON_Beep"),
                                      view.find("pushButton_OFF_Beep"),
                                      view.find("pushButton_Mouse_Speed_Settings"),
                                      view.find("TopologyAndDisplayBtn"),
                                      view.find("pushButton_Admin_Settings")};
    const QList<QWidget *> settings = {view.find("comboBox_KM_Control"),
                                       view.find("comboBox_USB_Control"),
                                       view.find("comboBox_Select_Display_Mode"),
                                       view.find("comboBox_Select_active_port"),
                                       view.find("comboBox_Enable_or_Disable_Cursor_Roll"),
                                       view.find("comboBox_mouse_movement_resolution_setting_1"),
                                       view.find("comboBox_mouse_movement_resolution_setting_2"),
                                       view.find("comboBox_mouse_movement_resolution_setting_3"),
                                       view.find("comboBox_mouse_movement_resolution_setting_4")};
    for (QWidget *w : actions + settings)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(view.button("ConfigurationBtn")->isEnabled());
    QCOMPARE(view.find<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    QCOMPARE(button_fill(view.button("ConfigurationBtn")), selected_fill);
    // The focus, and so its mark, starts on the first control rather than on the window.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(QApplication::focusWidget(), view.button("ConfigurationBtn"));
}

namespace {
// The named widgets of a page's form, set up on a widget of its own, by name and class.
using FormWidgets = std::function<QMap<QString, QByteArray>()>;

template <typename Form> FormWidgets widgets_of_form()
{
    return [] {
        QWidget root;
        Form form;
        form.setupUi(&root);
        QMap<QString, QByteArray> widgets;
        for (const QWidget *w : root.findChildren<QWidget *>()) {
            // The toolkit's own parts of a widget (a scroll area's viewport) are not the form's.
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                widgets.insert(w->objectName(), w->metaObject()->className());
        }
        return widgets;
    };
}
} // namespace
Q_DECLARE_METATYPE(FormWidgets)

void TestApp::main_window_holds_every_page_control_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("page_name");
    QTest::addColumn<FormWidgets>("form_widgets");
    QTest::newRow("configuration page")
        << 0 << "page_1" << widgets_of_form<Ui::Configuration_Page>();
    QTest::newRow("mouse speed page") << 1 << "page_2" << widgets_of_form<Ui::Mouse_Speed_Page>();
    QTest::newRow("layout page") << 2 << "page_4" << widgets_of_form<Ui::Layout_Page>();
}

// As soon as the window stands, before any page but the first was shown, each page is in the
// stack at its index with every control of its form, by the form's name and class: tools and
// tests find them there.
void TestApp::main_window_holds_every_page_control()
{
    QFETCH(int, index);
    QFETCH(QString, page_name);
    QFETCH(FormWidgets, form_widgets);

    const auto window = window_without_link();
    const WindowView view(*window);
    auto *stack = view.find<QStackedWidget>("stackedWidget");
    QCOMPARE(stack->count(), 3);
    QCOMPARE(stack->currentIndex(), 0);
    QWidget *page = stack->widget(index);
    QCOMPARE(page->objectName(), page_name);
    const QMap<QString, QByteArray> widgets = form_widgets();
    QVERIFY(!widgets.isEmpty());
    for (auto it = widgets.cbegin(); it != widgets.cend(); ++it) {
        const QList<QWidget *> found = window->findChildren<QWidget *>(it.key());
        QVERIFY2(found.size() == 1, qPrintable(it.key()));
        QCOMPARE(QByteArray(found.first()->metaObject()->className()), it.value());
        QVERIFY2(page->isAncestorOf(found.first()), qPrintable(it.key()));
    }
}

void TestApp::start_up_fit_on_a_small_screen_data()
{
    QTest::addColumn<QSize>("needed");
    QTest::newRow("layout needs less than the designed size") << QSize(300, 200);
    // As the main window's form does in some states (its minimum size hint is taller than its
    // designed height): still left alone where it fits, and never made larger.
    QTest::newRow("layout needs more than the designed height") << QSize(300, 700);
}

// The start-up fit (main() runs it with the screen's available area), on a window of a fixed
// 800 x 600 whose layout needs the given size at least: a window that fits stays as and where
// it is; one larger than the area gets the area's size (frame counted), never below what its
// layout needs nor above its own size, and goes to the area's top-left, below a top panel and
// beside a left one.
void TestApp::start_up_fit_on_a_small_screen()
{
    QFETCH(QSize, needed);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *content = new QWidget;
    content->setMinimumSize(needed);
    layout->addWidget(content);
    const QSize designed(800, 600);
    window.setFixedSize(designed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize frame = window.frameGeometry().size() - window.size();
    const QPoint placed(100, 80);
    window.move(placed);
    QTRY_COMPARE(window.frameGeometry().topLeft(), placed);
    const QSize least = window.minimumSizeHint().boundedTo(designed);

    fit_window_to(window, QRect(0, 0, 1920, 1080));
    QCOMPARE(window.size(), designed);
    QCOMPARE(window.frameGeometry().topLeft(), placed);

    const QRect small(64, 32, 640, 480);
    fit_window_to(window, small);
    QCOMPARE(window.size(), (small.size() - frame).expandedTo(least));
    QTRY_COMPARE(window.frameGeometry().topLeft(), small.topLeft());

    const QRect tiny(16, 24, 200, 150);
    fit_window_to(window, tiny);
    QCOMPARE(window.size(), least);
    QTRY_COMPARE(window.frameGeometry().topLeft(), tiny.topLeft());
}

namespace {

// A part for the width fit: its layout, and widgets of fixed widths in it.
struct FitPart
{
    QWidget part;
    QBoxLayout *layout = nullptr;
    QWidget *fixed(int width)
    {
        auto *w = new QWidget;
        w->setFixedSize(width, 20);
        return w;
    }
};

using FitPartBuilder = std::function<void(FitPart &)>;
using FitPartCheck = std::function<QString(FitPart &)>;

} // namespace

Q_DECLARE_METATYPE(FitPartBuilder)
Q_DECLARE_METATYPE(FitPartCheck)

void TestApp::parts_give_way_in_width_data()
{
    QTest::addColumn<FitPartBuilder>("build");
    QTest::addColumn<int>("width");
    QTest::addColumn<FitPartCheck>("check");

    const auto row = [](FitPart &p) {
        p.layout = new QHBoxLayout(&p.part);
    };
    const auto unchanged = [](FitPart &p) {
        const QSizePolicy::Policy end =
            p.layout->itemAt(1)->spacerItem()->sizePolicy().horizontalPolicy();
        return end == QSizePolicy::Fixed && p.layout->direction() == QBoxLayout::LeftToRight
                   ? QString()
                   : QStringLiteral("changed");
    };
    QTest::newRow("a part that fits keeps its layout") << FitPartBuilder([row](FitPart &p) {
        row(p);
        p.layout->addWidget(p.fixed(100));
        p.layout->addSpacerItem(new QSpacerItem(300, 20, QSizePolicy::Fixed));
    }) << 1000 << FitPartCheck(unchanged);
    // Label, gap, field, room to the right: the room goes, the gap stays.
    QTest::newRow("the spacer at a row's end gives way, not a gap")
        << FitPartBuilder([row](FitPart &p) {
               row(p);
               p.layout->addWidget(p.fixed(100));
               p.layout->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Fixed));
               p.layout->addWidget(p.fixed(100));
               p.layout->addSpacerItem(new QSpacerItem(500, 20, QSizePolicy::Fixed));
           })
        << 300 << FitPartCheck([](FitPart &p) {
               const QSpacerItem *gap = p.layout->itemAt(1)->spacerItem();
               return p.layout->direction() == QBoxLayout::LeftToRight &&
                              !(gap->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag)
                          ? QString()
                          : QStringLiteral("the gap or the row changed");
           });
    QTest::newRow("wide side margins narrow, each by its share") << FitPartBuilder([](FitPart &p) {
        p.layout = new QVBoxLayout(&p.part);
        p.layout->setContentsMargins(300, 0, 100, 0);
        p.layout->addWidget(p.fixed(200));
    }) << 400 << FitPartCheck([](FitPart &p) {
        const QMargins m = p.layout->contentsMargins();
        return m.left() > m.right() && m.right() < 100
                   ? QString()
                   : QStringLiteral("margins %1, %2").arg(m.left()).arg(m.right());
    });
    QTest::newRow("a row whose items cannot stand side by side becomes a column")
        << FitPartBuilder([row](FitPart &p) {
               row(p);
               p.layout->setContentsMargins(40, 0, 40, 0);
               for (int i = 0; i < 3; ++i)
                   p.layout->addWidget(p.fixed(200));
           })
        << 450 << FitPartCheck([](FitPart &p) {
               // Stacked, the row needs its margins no more narrowed than its items need.
               return p.layout->direction() == QBoxLayout::TopToBottom &&
                              p.layout->contentsMargins().left() == 40
                          ? QString()
                          : QStringLiteral("not stacked as it was");
           });
    QTest::newRow("a label keeps its text where its form allows it less")
        << FitPartBuilder([row](FitPart &p) {
               row(p);
               auto *label = new QLabel(QStringLiteral("Scroll Lock"));
               label->setObjectName(QStringLiteral("label"));
               label->setMinimumWidth(10);
               label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
               p.layout->addWidget(label);
               p.layout->addWidget(p.fixed(100));
           })
        << 150 << FitPartCheck([](FitPart &p) {
               auto *label = p.part.findChild<QLabel *>(QStringLiteral("label"));
               return label->minimumWidth() >= label->fontMetrics().horizontalAdvance(label->text())
                          ? QString()
                          : QStringLiteral("label narrower than its text");
           });
}

// The part's layouts give way until it needs no more than the width, with the least change,
// and no text gets narrower than it is.
void TestApp::parts_give_way_in_width()
{
    QFETCH(FitPartBuilder, build);
    QFETCH(int, width);
    QFETCH(FitPartCheck, check);

    FitPart p;
    build(p);
    const int before = p.part.minimumSizeHint().width();
    fit_to_width(p.part, width);
    p.layout->invalidate();
    const int after = p.part.minimumSizeHint().width();
    QVERIFY2(
        after <= width,
        qPrintable(QStringLiteral("needs %1 of %2 (%3 before)").arg(after).arg(width).arg(before)));
    const QString problem = check(p);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestApp::page_buttons_switch_pages_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("mouse speed settings") << 1;
    QTest::newRow("layout") << 2;
    QTest::newRow("configuration") << 0;
}

void TestApp::page_buttons_switch_pages()
{
    QFETCH(int, page);
    auto window = window_without_link();
    const WindowView view(*window);
    QPushButton *const buttons[] = {view.button("ConfigurationBtn"),
                                    view.button("pushButton_Mouse_Speed_Settings"),
                                    view.button("TopologyAndDisplayBtn")};
    for (QPushButton *b : buttons)
        b->setEnabled(true);
    window->show();
    for (int twice = 0; twice < 2; ++twice) {
        QVERIFY(click_button(buttons[page]));
        QCOMPARE(view.find<QStackedWidget>("stackedWidget")->currentIndex(), page);
        for (int i = 0; i < 3; ++i) {
            // The current page's button alone is checked, for screen readers.
            QCOMPARE(buttons[i]->isChecked(), i == page);
            QCOMPARE(button_fill(buttons[i]), i == page ? selected_fill : normal_fill);
        }
    }
}

void TestApp::return_presses_the_focused_button_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
}

// As Space does, in the main window, where no button is a dialog's default.
void TestApp::return_presses_the_focused_button()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    auto window = window_without_link();
    const WindowView view(*window);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const Qt::KeyboardModifiers modifiers = keypad ? Qt::KeypadModifier : Qt::NoModifier;
    QPushButton *mouse_page = view.button("pushButton_Mouse_Speed_Settings");
    QPushButton *configuration_page = view.button("ConfigurationBtn");
    const auto *pages = view.find<QStackedWidget>("stackedWidget");
    mouse_page->setEnabled(true);
    mouse_page->setFocus(Qt::TabFocusReason);
    QTest::keyClick(mouse_page, Qt::Key(key), modifiers);
    QTRY_COMPARE(pages->currentIndex(), 1);

    // A disabled button stays unpressed; a list that has the focus keeps the key.
    configuration_page->setFocus(Qt::TabFocusReason);
    configuration_page->setEnabled(false);
    QTest::keyClick(window.get(), Qt::Key(key), modifiers);
    configuration_page->setEnabled(true);
    view.combo("comboBox_SelectPort")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.combo("comboBox_SelectPort"), Qt::Key(key), modifiers);
    QTest::qWait(200);
    QCOMPARE(pages->currentIndex(), 1);
}

void TestApp::return_in_the_confirmation_dialog_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("result");
    QTest::newRow("on Confirm") << "pushButton_OK"
                                << "OK";
    QTest::newRow("on Cancel") << "pushButton_Cancel"
                               << "Cancel";
    // Cancel is the default when neither button has the focus.
    QTest::newRow("no button focused") << QString() << "Cancel";
}

void TestApp::return_in_the_confirmation_dialog()
{
    QFETCH(QString, focused);
    QFETCH(QString, result);
    Yes_No_Dialog dialog(QStringLiteral("Perform factory reset?"), QStringLiteral("Confirm"),
                         QStringLiteral("Cancel"), nullptr);
    auto *label = new QLabel(&dialog);
    label->setFocusPolicy(Qt::StrongFocus);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QWidget *target = focused.isEmpty() ? static_cast<QWidget *>(label)
                                        : dialog.findChild<QPushButton *>(focused);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key_Return);
    QTRY_COMPARE(dialog.get_result(), result);
}

// The window's program as main() runs it: the log is open before the first dialog, and a
// normal close writes its stop line once, after the link closed.
void TestApp::normal_close_writes_the_stop_line()
{
    close_log();
    QFile::remove(QString::fromStdString(log_file_path()));
    QStringList while_asked;
    ModalDriver driver;
    driver.then([&](QWidget *dialog) {
        while_asked = log_lines();
        dialog->close();
    });
    KM_Configuration_Tool_Quorin *window = nullptr;
    // Closed as soon as it shows: a timer, since the wizard's dialog runs a loop of its own
    // before the window is there.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (window && window->isVisible())
            window->close();
    });
    closer.start(20);
    QCOMPARE(run_window_program(&window), 0);
    const std::unique_ptr<KM_Configuration_Tool_Quorin> owned(window);
    QCOMPARE(while_asked, QStringList{QStringLiteral("Start.........")});
    const QStringList lines = log_lines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first(), QStringLiteral("Start........."));
    QCOMPARE(lines.last(), QStringLiteral("Stop........."));
    QCOMPARE(lines.count(QStringLiteral("Stop.........")), 1);
    // The window's own end, later, writes nothing more.
    window->end_session();
    QCOMPARE(log_lines(), lines);
}

void TestApp::main_form_is_built_after_the_method_dialog()
{
    // The dialog comes up before the costly main form exists; once it has been answered
    // (here: closed), the window is complete.
    bool form_while_asked = true;
    ModalDriver driver;
    driver.then([&](QWidget *dialog) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<KM_Configuration_Tool_Quorin *>(w))
                form_while_asked = w->findChild<QStackedWidget *>() != nullptr;
        }
        dialog->close();
    });
    KM_Configuration_Tool_Quorin window;
    QVERIFY(driver.done());
    QVERIFY(!form_while_asked);
    const WindowView view(window);
    QCOMPARE(view.find<QStackedWidget>("stackedWidget")->count(), 3);
    QVERIFY(!view.button("pushButton_OFF_Connection")->isEnabled());
    QVERIFY(!window.windowIcon().isNull());
}

void TestApp::first_dialog_closed_keeps_the_window_size()
{
    // Escape at the very first dialog: no method, so neither method's controls are shown,
    // and the start-up fit on a large screen leaves the designed size.
    ModalDriver driver;
    driver.then([](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    KM_Configuration_Tool_Quorin window;
    QVERIFY(driver.done());
    const WindowView view(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fit_window_to(window, QRect(0, 0, 2560, 1400));
    QCOMPARE(window.size(), QSize(1305, 693));
    for (const char *name : {"comboBox_SelectPort", "label_Select_port",
                             "pushButton_Admin_Settings", "label_current_Ip", "label_name_of_USR"})
        QVERIFY2(view.find(name)->isHidden(), name);
    // A fixed-size window whose layouts would like more (as the main window's do with the
    // fonts of some machines when both methods' controls show) keeps its size on a large
    // screen, and on a small one only shrinks.
    QWidget tall;
    auto *layout = new QVBoxLayout(&tall);
    auto *content = new QWidget(&tall);
    content->setMinimumSize(600, 772);
    layout->addWidget(content);
    tall.setFixedSize(1305, 693);
    tall.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tall));
    QVERIFY(tall.minimumSizeHint().height() > 693);
    fit_window_to(tall, QRect(0, 0, 2560, 1400));
    QCOMPARE(tall.size(), QSize(1305, 693));
    fit_window_to(tall, QRect(0, 0, 1000, 1400));
    QCOMPARE(tall.size().height(), 693);
    QVERIFY(tall.width() <= 1000);
}

void TestApp::on_without_a_method_runs_the_wizard()
{
    auto window = window_without_link();
    const WindowView view(*window);
    window->show();
    ModalDriver driver;
    QString asked;
    driver.then([&](QWidget *dialog) {
        asked = dialog->objectName();
        dialog->close();
    });
    QVERIFY(click_button(view.button("pushButton_ON_Connection")));
    QVERIFY(driver.wait_done());
    QCOMPARE(asked, QStringLiteral("Select_connection_method_Dialog"));
    // No link opened: still not connected, and ON still asks.
    QVERIFY(view.button("pushButton_Connection_Indicator")->styleSheet().contains("red"));
    QVERIFY(view.button("pushButton_ON_Connection")->isEnabled());
}

void TestApp::resource_images_decode_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("window icon") << ":/img/logos/Pylora_app_icon.png" << QSize(64, 64);
    QTest::newRow("refresh") << ":/img/logos/refresh.png" << QSize(50, 50);
    QTest::newRow("brand") << ":/img/logos/rsz_quorin_image.png" << QSize(180, 45);
}

void TestApp::resource_images_decode()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QCOMPARE(resource_png(path).size(), size);
    QCOMPARE(resource_png_icon(path).availableSizes().value(0), size);
    QVERIFY(resource_png(path + QStringLiteral(".missing")).isNull());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return run_child(argv[2]);
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
