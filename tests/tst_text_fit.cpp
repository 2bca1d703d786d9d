// Every text of the window's pages and of the dialogs is shown whole, and disabled buttons
// stay readable: connected to the simulated device, with the fonts the program picks at start.
#include "forms/desktop_look.h"
#include "forms/screen_fit.h"
#include "support/surfaces.h"
#include "support/text_fit.h"
#include "wizard/dialog_frame.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionButton>

#include <cmath>
#include <map>

namespace {

// WCAG relative luminance and contrast ratio.
double luminance(QColor c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The contrast between a button's background (its most frequent colour inside the border)
// and the pixel of its label farthest from that, read from the window's own pixels.
double label_contrast(QWidget *window, QPushButton *button)
{
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    inside.adjust(2, 2, -2, -2);
    const QRect area(button->mapTo(window, inside.topLeft()), inside.size());
    const QImage shot = window->grab(area).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
    }
    QRgb background = 0;
    int most = -1;
    for (const auto &[rgb, n] : counts) {
        if (n > most) {
            most = n;
            background = rgb;
        }
    }
    double best = 1.0;
    for (const auto &entry : counts)
        best = qMax(best, contrast(QColor(background), QColor(entry.first)));
    return best;
}

} // namespace

class tst_text_fit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void texts_are_whole_data();
    void texts_are_whole();
    void texts_are_whole_on_a_small_screen_data();
    void texts_are_whole_on_a_small_screen();
    void disabled_buttons_are_readable_data();
    void disabled_buttons_are_readable();
    void any_button_disabled_stays_readable_data();
    void any_button_disabled_stays_readable();
    void list_popup_marks_the_item_under_the_pointer_data();
    void list_popup_marks_the_item_under_the_pointer();
    void status_line_is_clear_of_the_buttons_data();
    void status_line_is_clear_of_the_buttons();
    // Last: the window stays fitted to the small screen.
    void window_fits_a_1024_by_768_screen_data();
    void window_fits_a_1024_by_768_screen();

private:
    std::unique_ptr<SerialSession> session;
};

void tst_text_fit::initTestCase()
{
    adapt_look_to_platform();
    session = std::make_unique<SerialSession>();
    QVERIFY(session->start());
    QVERIFY(session->wait_until_live());
    QVERIFY(QTest::qWaitForWindowExposed(&session->window()));
}

void tst_text_fit::cleanupTestCase()
{
    session.reset();
}

void tst_text_fit::texts_are_whole_data()
{
    add_surface_rows();
}

void tst_text_fit::texts_are_whole()
{
    QFETCH(SurfaceSource, surface);

    const std::shared_ptr<QWidget> root = show_surface(surface, *session);
    const QStringList cut = cut_texts(root.get());
    QVERIFY2(cut.isEmpty(), qPrintable(QLatin1Char('\n') + cut.join(QLatin1Char('\n'))));
}

void tst_text_fit::texts_are_whole_on_a_small_screen_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("configuration page") << 0;
    QTest::newRow("mouse speed page") << 1;
    QTest::newRow("layout page") << 2;
}

// At scale 1.5 a 1920 x 1080 screen with a desktop panel leaves about 1280 x 698 for the
// window and its title bar. The window then gets narrower; it keeps the height its layouts
// need (nearly the designed height).
void tst_text_fit::texts_are_whole_on_a_small_screen()
{
    QFETCH(int, page);
    QWidget &window = session->window();
    const QSize designed = window.size();
    main_window_page(page)(*session);
    const QWidget *area = session->view().find<QStackedWidget>("stackedWidget");
    const int area_width = area->width();
    fit_window_to(window, QRect(0, 0, 1280, 698 - 25));
    QCOMPARE(window.frameGeometry().width(), 1280);
    QCOMPARE(window.height(), qMin(designed.height(), window.minimumSizeHint().height()));
    // The pages' stretchable parts take up the difference.
    QTRY_VERIFY(area->width() < area_width);
    const QStringList cut = cut_texts(&window);
    window.setFixedSize(designed);
    QVERIFY2(cut.isEmpty(), qPrintable(QLatin1Char('\n') + cut.join(QLatin1Char('\n'))));
}

void tst_text_fit::disabled_buttons_are_readable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("buzzer");

    // ON is disabled while connected; the buzzer state disables one of the beep buttons.
    QTest::newRow("On") << "pushButton_ON_Connection" << QString();
    QTest::newRow("Beep On") << "pushButton_ON_Beep"
                             << "on";
    QTest::newRow("Beep Off") << "pushButton_OFF_Beep"
                              << "off";
}

void tst_text_fit::disabled_buttons_are_readable()
{
    QFETCH(QString, name);
    QFETCH(QString, buzzer);

    const WindowView view = session->view();
    view.button("ConfigurationBtn")->click();
    auto *button = session->window().findChild<QPushButton *>(name);
    QVERIFY(button);
    if (!buzzer.isEmpty() && button->isEnabled()) {
        // The device reports the buzzer state the row needs.
        QVERIFY(session->sim.set("buzzer", buzzer.toUtf8()));
        QTest::qWait(1800); // the Refresh button's own pause after an earlier click
        ModalDriver::click(&session->window(), QStringLiteral("pushButton_Refresh"));
        QTRY_VERIFY_WITH_TIMEOUT(!button->isEnabled() && session->view().live(), 5000);
    }
    QVERIFY(!button->isEnabled());
    const double disabled = label_contrast(&session->window(), button);
    QVERIFY2(disabled >= 3.0, qPrintable(QString::number(disabled, 'f', 2)));

    // The enabled look keeps its black label.
    button->setEnabled(true);
    const double enabled = label_contrast(&session->window(), button);
    button->setEnabled(false);
    QVERIFY2(enabled >= 9.0, qPrintable(QString::number(enabled, 'f', 2)));
    QVERIFY(enabled > disabled);
}

void tst_text_fit::any_button_disabled_stays_readable_data()
{
    add_surface_rows();
}

// Every button with a text, shown disabled in its own place and style (a selected page button
// on its blue, a dialog button on its grey).
void tst_text_fit::any_button_disabled_stays_readable()
{
    QFETCH(SurfaceSource, surface);

    const std::shared_ptr<QWidget> root = show_surface(surface, *session);
    QStringList unreadable;
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (!button->isVisible() || button->text().trimmed().isEmpty())
            continue;
        const bool was_enabled = button->isEnabled();
        button->setEnabled(false);
        const double ratio = label_contrast(root->window(), button);
        button->setEnabled(was_enabled);
        if (ratio < 3.0)
            unreadable << QStringLiteral("%1 \"%2\": %3:1")
                              .arg(button->objectName(), button->text())
                              .arg(ratio, 0, 'f', 2);
    }
    QVERIFY2(unreadable.isEmpty(),
             qPrintable(QLatin1Char('\n') + unreadable.join(QLatin1Char('\n'))));
}

void tst_text_fit::list_popup_marks_the_item_under_the_pointer_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("white list") << "comboBox_Select_Display_Mode";
    QTest::newRow("grey list") << "comboBox_mouse_movement_resolution_setting_1";
    QTest::newRow("port list") << "comboBox_SelectPort";
}

// The item the pointer is over is drawn on the selection blue, the others are not.
void tst_text_fit::list_popup_marks_the_item_under_the_pointer()
{
    QFETCH(QString, name);
    auto *list = session->window().findChild<QComboBox *>(name);
    QVERIFY(list);
    main_window_page(name.contains(QLatin1String("resolution")) ? 1 : 0)(*session);
    list->showPopup();
    QAbstractItemView *view = list->view();
    QTRY_VERIFY(view->isVisible());
    QVERIFY(list->count() > 0);
    const int row = list->count() - 1;
    const QModelIndex hovered = view->model()->index(row, 0);
    QTest::mouseMove(view->viewport(), view->visualRect(hovered).center());
    QTRY_COMPARE(view->currentIndex().row(), row);
    const QImage shot = view->viewport()->grab().toImage();
    const auto fill = [&shot, view](int r) {
        const QRect item = view->visualRect(view->model()->index(r, 0));
        // The image is in device pixels, the item's place in the view's.
        const qreal scale = shot.devicePixelRatio();
        const int x = qMin(item.right(), view->viewport()->width() - 1) - 3;
        return shot.pixelColor(QPoint(x, item.center().y()) * scale);
    };
    const QColor selection(77, 156, 238);
    const QColor marked = fill(row);
    const QColor other = list->count() > 1 ? fill(0) : QColor();
    list->hidePopup();
    QCOMPARE(marked, selection);
    if (other.isValid())
        QVERIFY(other != selection);
}

void tst_text_fit::status_line_is_clear_of_the_buttons_data()
{
    QTest::addColumn<SurfaceSource>("surface");
    QTest::addColumn<QString>("text");

    const SurfaceSource login = dialog<Credentials_Dialog>(surface_module_ip);
    const SurfaceSource ip = dialog<IP_Settings_Dialog>(
        logged_in_record(surface_module_ip, QStringLiteral("admin"), QStringLiteral("admin"),
                         usr::Ip_allocation::static_ip));
    const SurfaceSource admin = dialog<Change_setting_for_USR_Dialog>(
        surface_module_ip, surface_module_ip, QStringLiteral("255.255.255.0"),
        QStringLiteral("10.99.0.1"), usr::Ip_allocation::static_ip, QStringLiteral("admin"),
        QStringLiteral("admin"), QStringLiteral("USR-TCP232-E2-01"));
    const QString wait = QStringLiteral("Please wait for changes to be made (13 s)");
    const QString busy =
        QStringLiteral("The change is under way and cannot be cancelled; please wait");
    QTest::newRow("login: logging in") << login << QStringLiteral("Logging in…");
    QTest::newRow("IP settings: reading") << ip << QStringLiteral("Reading the module's settings…");
    QTest::newRow("IP settings: waiting") << ip << wait;
    QTest::newRow("IP settings: busy") << ip << busy;
    QTest::newRow("admin settings: waiting") << admin << wait;
    QTest::newRow("admin settings: busy") << admin << busy;
}

// The progress line of a module dialog, at its longest, lies inside the dialog, overlaps no
// button and is shown whole; the rows above it stay where they were.
void tst_text_fit::status_line_is_clear_of_the_buttons()
{
    QFETCH(SurfaceSource, surface);
    QFETCH(QString, text);

    const std::shared_ptr<QWidget> root = show_surface(surface, *session);
    auto *status = root->findChild<QLabel *>(QStringLiteral("label_status"));
    QVERIFY(status);
    const QList<QPushButton *> buttons = root->findChildren<QPushButton *>();
    QMap<QWidget *, QRect> before;
    for (QWidget *w : root->findChildren<QWidget *>())
        before[w] = w->geometry();

    set_status(status, text);
    QTRY_VERIFY(status->isVisible());
    QApplication::processEvents();
    const QRect line(status->mapTo(root.get(), QPoint(0, 0)), status->size());
    QVERIFY2(root->rect().contains(line), qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                                                         .arg(line.width())
                                                         .arg(line.height())
                                                         .arg(line.x())
                                                         .arg(line.y())));
    for (QPushButton *button : buttons) {
        const QRect area(button->mapTo(root.get(), QPoint(0, 0)), button->size());
        QVERIFY2(!line.intersects(area), qPrintable(button->objectName()));
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(it.key()->geometry(), it.value());
    const QStringList cut = cut_texts(status);
    set_status(status, QString());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void tst_text_fit::window_fits_a_1024_by_768_screen_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("configuration page") << 0;
    QTest::newRow("mouse speed page") << 1;
    QTest::newRow("layout page") << 2;
}

// The window lies inside the screen and every text of the page is whole: the terminal narrows
// and a page too wide for what is left scrolls.
void tst_text_fit::window_fits_a_1024_by_768_screen()
{
    QFETCH(int, page);
    KM_Configuration_Tool_Quorin &window = session->window();
    const QRect screen(0, 0, 1024, 768);
    window.fit_to_screen(screen);
    main_window_page(page)(*session);
    QTRY_VERIFY2(screen.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2")
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())));
    QApplication::processEvents();
    // What the page scrolls is checked once scrolled into view, as a user would see it.
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("scrollArea_pages"));
    QVERIFY(scroll);
    const WindowView view = session->view();
    QStringList cut = cut_texts(view.find<QWidget>("leftMenu_2"));
    for (QWidget *w :
         view.find<QStackedWidget>("stackedWidget")->currentWidget()->findChildren<QWidget *>()) {
        const bool shows_text = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                                qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w);
        if (!w->isVisible() || !shows_text)
            continue;
        scroll->ensureWidgetVisible(w, 0, 0);
        QApplication::processEvents();
        cut << cut_texts(w);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(QLatin1Char('\n') + cut.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_text_fit)
#include "tst_text_fit.moc"
