// The main window on the screen it is started on, as a user's desktop shows it: each CTest entry
// runs this under tests/tools/run_on_screen.sh, on a screen of one size and scale factor with a
// window manager framing the window. The window lies inside the screen's available area, where
// the height does not suffice the window scrolls up and down, nothing needs scrolling sideways,
// and every text is whole once scrolled into view. The terminal scrolls and keeps its last line
// in view.
#include "forms/desktop_look.h"
#include "support/network_checks.h"
#include "support/surfaces.h"
#include "support/text_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>

namespace {

QString rect_text(const QRect &r)
{
    return QStringLiteral("%1 x %2 at %3, %4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QScrollArea *window_scroll(QWidget &window)
{
    return window.findChild<QScrollArea *>(QStringLiteral("scrollArea_pages"));
}

// What the window shows of its content: the menu column and the current page.
QList<QWidget *> shown_parts(const WindowView &view)
{
    return {view.find<QWidget>("leftMenu_2"),
            view.find<QStackedWidget>("stackedWidget")->currentWidget()};
}

// Scrolls the window's content as little as brings the whole of w into view, as far as the
// scroll bar goes.
void scroll_into_view(QScrollArea *scroll, const QWidget *w)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    const int top = w->mapTo(scroll->widget(), QPoint(0, 0)).y();
    const int view = scroll->viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + w->height() > bar->value() + view)
        bar->setValue(qMin(top, top + w->height() - view));
    QApplication::processEvents();
}

// The last line of text (not a last empty one) in the terminal's viewport coordinates.
QRect last_line(QTextEdit *terminal)
{
    QTextBlock block = terminal->document()->lastBlock();
    while (block.isValid() && block.text().trimmed().isEmpty())
        block = block.previous();
    if (!block.isValid())
        return {};
    const QTextLayout *layout = block.layout();
    const QRectF line = layout->lineAt(layout->lineCount() - 1).rect();
    const QRectF in_block = terminal->document()->documentLayout()->blockBoundingRect(block);
    return line.translated(in_block.topLeft())
        .translated(0, -terminal->verticalScrollBar()->value())
        .toAlignedRect();
}

// Until the terminal holds more than it shows: Refresh (after its own pause) brings the
// device's replies once more.
bool fill_terminal(QWidget &window, QTextEdit *terminal)
{
    for (int i = 0;
         i < 6 && terminal->document()->size().height() <= terminal->viewport()->height(); ++i) {
        auto *refresh = window.findChild<QPushButton *>(QStringLiteral("pushButton_Refresh"));
        if (!QTest::qWaitFor([refresh] { return refresh->isEnabled(); }, 5000))
            return false;
        const int length = terminal->toPlainText().size();
        refresh->click();
        if (!QTest::qWaitFor([&] { return terminal->toPlainText().size() > length; }, 5000))
            return false;
        QTest::qWait(1200); // the rest of the replies
    }
    return terminal->document()->size().height() > terminal->viewport()->height();
}

QString terminal_state(QTextEdit *terminal)
{
    const QScrollBar *bar = terminal->verticalScrollBar();
    return QStringLiteral("last line %1 in a view of %2; scroll %3 of %4")
        .arg(rect_text(last_line(terminal)), rect_text(terminal->viewport()->rect()))
        .arg(bar->value())
        .arg(bar->maximum());
}

} // namespace

class tst_screen_fit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void designed_size_where_the_screen_holds_it();
    void window_lies_inside_the_screen_data();
    void window_lies_inside_the_screen();
    void nothing_needs_scrolling_sideways_data();
    void nothing_needs_scrolling_sideways();
    void texts_are_whole_once_scrolled_into_view_data();
    void texts_are_whole_once_scrolled_into_view();
    void grid_cells_share_the_width_data();
    void grid_cells_share_the_width();
    void terminal_scrolls_and_shows_its_last_line_data();
    void terminal_scrolls_and_shows_its_last_line();

private:
    void add_view_rows();
    std::unique_ptr<SerialSession> session;
    QRect available;
};

void tst_screen_fit::initTestCase()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
        QSKIP("needs a screen of its own (tests/tools/run_on_screen.sh)");
    adapt_look_to_platform();
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    // As the program's start does, right after the window is shown.
    session->window().keep_on_screen();
    QVERIFY(session->wait_until_live());
    QVERIFY(QTest::qWaitForWindowExposed(&session->window()));
    available = session->window().screen()->availableGeometry();
    // The window manager's frame, which the window's fit takes into account once it is known.
    QTRY_VERIFY_WITH_TIMEOUT(session->window().frameGeometry() != session->window().geometry(),
                             30000);
    qInfo("screen %s, available %s, scale %g, window %s",
          qPrintable(rect_text(session->window().screen()->geometry())),
          qPrintable(rect_text(available)), session->window().devicePixelRatioF(),
          qPrintable(rect_text(session->window().frameGeometry())));
}

void tst_screen_fit::cleanupTestCase()
{
    session.reset();
}

void tst_screen_fit::add_view_rows()
{
    QTest::addColumn<SurfaceSource>("surface");
    QTest::newRow("configuration page") << main_window_page(0);
    QTest::newRow("mouse speed page") << main_window_page(1);
    QTest::newRow("layout page") << main_window_page(2);
    QTest::newRow("configuration page, network look") << main_window_network_look();
}

// Where the screen holds the window as drawn, nothing about it changes.
void tst_screen_fit::designed_size_where_the_screen_holds_it()
{
    KM_Configuration_Tool_Quorin &window = session->window();
    const QSize frame = window.frameGeometry().size() - window.size();
    if (!QRect(available.topLeft(), available.size() - frame).contains(QRect(0, 0, 1305, 693)))
        QSKIP("the screen is smaller than the window as drawn");
    QCOMPARE(window.size(), QSize(1305, 693));
    QVERIFY(!window_scroll(window));
}

void tst_screen_fit::window_lies_inside_the_screen_data()
{
    add_view_rows();
}

// Frame and title bar included, in the screen's logical pixels.
void tst_screen_fit::window_lies_inside_the_screen()
{
    QFETCH(SurfaceSource, surface);
    const std::shared_ptr<QWidget> shown = show_surface(surface, *session);
    QWidget &window = session->window();
    QTRY_VERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(rect_text(window.frameGeometry()) + QStringLiteral(" on ") +
                            rect_text(available)));
}

void tst_screen_fit::nothing_needs_scrolling_sideways_data()
{
    add_view_rows();
}

// Every part of the menu column and the page lies within the width the window shows.
void tst_screen_fit::nothing_needs_scrolling_sideways()
{
    QFETCH(SurfaceSource, surface);
    const std::shared_ptr<QWidget> shown = show_surface(surface, *session);
    QWidget &window = session->window();
    QApplication::processEvents();
    QWidget *frame = &window;
    if (QScrollArea *scroll = window_scroll(window)) {
        QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        frame = scroll->viewport();
    }
    QStringList outside;
    for (QWidget *part : shown_parts(session->view())) {
        QList<QWidget *> widgets = part->findChildren<QWidget *>();
        widgets.prepend(part);
        for (QWidget *w : std::as_const(widgets)) {
            if (!w->isVisible() || w->isWindow())
                continue;
            const QRect area(w->mapTo(frame, QPoint(0, 0)), w->size());
            if (area.left() < 0 || area.right() >= frame->width())
                outside << QStringLiteral("%1 %2: %3 in a width of %4")
                               .arg(QString::fromLatin1(w->metaObject()->className()),
                                    w->objectName(), rect_text(area))
                               .arg(frame->width());
        }
    }
    QVERIFY2(outside.isEmpty(), qPrintable(QLatin1Char('\n') + outside.join(QLatin1Char('\n'))));
}

void tst_screen_fit::texts_are_whole_once_scrolled_into_view_data()
{
    add_view_rows();
}

// Each control and text, scrolled into view, lies whole in the view (the scroll bar reaches
// it) and shows its text whole.
void tst_screen_fit::texts_are_whole_once_scrolled_into_view()
{
    QFETCH(SurfaceSource, surface);
    const std::shared_ptr<QWidget> shown = show_surface(surface, *session);
    QWidget &window = session->window();
    QApplication::processEvents();
    QScrollArea *scroll = window_scroll(window);
    QStringList problems;
    for (QWidget *part : shown_parts(session->view())) {
        for (QWidget *w : part->findChildren<QWidget *>()) {
            const bool shows_text = qobject_cast<QLabel *>(w) ||
                                    qobject_cast<QAbstractButton *>(w) ||
                                    qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) ||
                                    qobject_cast<QTableWidget *>(w);
            if (!w->isVisible() || !shows_text || qobject_cast<QComboBox *>(w->parentWidget()))
                continue;
            QWidget *frame = &window;
            if (scroll) {
                scroll_into_view(scroll, w);
                frame = scroll->viewport();
            }
            const QRect area(w->mapTo(frame, QPoint(0, 0)), w->size());
            if (area.height() <= frame->height() && !frame->rect().contains(area))
                problems << QStringLiteral("%1 %2: %3, not in the view's %4")
                                .arg(QString::fromLatin1(w->metaObject()->className()),
                                     w->objectName(), rect_text(area), rect_text(frame->rect()));
            problems << cut_texts(w);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
}

void tst_screen_fit::grid_cells_share_the_width_data()
{
    QTest::addColumn<QString>("active_ports");
    QTest::newRow("four channels") << QStringLiteral("Ports 1, 2, 3, and 4");
    // Inactive cells carry a second line.
    QTest::newRow("two channels") << QStringLiteral("Ports 1 and 2");
}

// The four columns of the grid split the grid's own width, with none scrolled out of it.
void tst_screen_fit::grid_cells_share_the_width()
{
    QFETCH(QString, active_ports);
    const WindowView view = session->view();
    QComboBox *ports = view.combo("comboBox_Select_active_port");
    view.button("ConfigurationBtn")->click();
    const int before = ports->currentIndex();
    ports->setCurrentIndex(ports->findText(active_ports));
    main_window_page(2)(*session);
    QTableWidget *grid = view.grid();
    QApplication::processEvents();
    QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
    QStringList problems;
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        if (cell.left() < 0 || cell.right() >= grid->viewport()->width())
            problems << QStringLiteral("column %1: %2 in a width of %3")
                            .arg(column)
                            .arg(rect_text(cell))
                            .arg(grid->viewport()->width());
    }
    problems << cut_texts(grid);
    view.button("ConfigurationBtn")->click();
    ports->setCurrentIndex(before);
    QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
}

void tst_screen_fit::terminal_scrolls_and_shows_its_last_line_data()
{
    QTest::addColumn<bool>("network");
    QTest::newRow("serial") << false;
    QTest::newRow("network") << true;
}

// A terminal that holds more than it shows has a scroll bar, shows its last line whole, and
// still does when the window gets smaller after the text came in (as when the window manager's
// frame turns up after the replies).
void tst_screen_fit::terminal_scrolls_and_shows_its_last_line()
{
    QFETCH(bool, network);
    std::unique_ptr<KM_Configuration_Tool_Quorin> own;
    KM_Configuration_Tool_Quorin *window = &session->window();
    if (network) {
        SimClient sim;
        QVERIFY(sim.ok("usr reset"));
        ModalDriver driver;
        driver.then_choose(QStringLiteral("radioButton_TCP_IP"),
                           QStringLiteral("pushButton_continue"));
        driver.then([](QWidget *w) { continue_with_module(w, surface_module_ip); });
        driver.then([](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_username"))->setText("admin");
            w->findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText("admin");
            ModalDriver::click(w, QStringLiteral("pushButton_ip_allocation"));
        });
        driver.then([](QWidget *w) {
            // The module's settings read into the form.
            auto *address = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_IPv4_Address"));
            if (!QTest::qWaitFor([address] { return !address->text().isEmpty(); }, 5000))
                qWarning("the module's settings were not read");
            ModalDriver::click(w, QStringLiteral("pushButton_Connect"));
        });
        own = std::make_unique<KM_Configuration_Tool_Quorin>();
        QVERIFY(driver.done());
        window = own.get();
        window->show();
        window->keep_on_screen();
        QVERIFY(WindowView(*window).wait_until_live());
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    const WindowView view(*window);
    view.button("ConfigurationBtn")->click();
    QTextEdit *terminal = view.terminal();
    QVERIFY(fill_terminal(*window, terminal));
    QTRY_VERIFY(terminal->verticalScrollBar()->isVisible());
    QVERIFY(terminal->verticalScrollBar()->maximum() > 0);
    QTRY_VERIFY2(terminal->viewport()->rect().contains(last_line(terminal)),
                 qPrintable(terminal_state(terminal)));

    // Narrower: the text wraps into more lines, or, where the page then puts the terminal under
    // the settings, into fewer.
    const QSize size = terminal->size();
    window->fit_to_screen(
        QRect(available.topLeft(), window->frameGeometry().size() - QSize(120, 60)));
    QTRY_VERIFY(terminal->size() != size);
    QTest::qWait(300); // the text laid out again
    QTRY_VERIFY2(terminal->viewport()->rect().contains(last_line(terminal)),
                 qPrintable(terminal_state(terminal)));
}

QTEST_MAIN(tst_screen_fit)
#include "tst_screen_fit.moc"
