// The forms of the module dialogs at their fixed sizes, with the fonts the program picks at
// start (where the forms' own fonts are missing): every text fits its widget, labels name their
// controls, and the tab order follows the layout. The forms are built on plain dialogs, so no
// module is contacted.

#include "forms/desktop_look.h"
#include "support/text_fit.h"
#include "ui_change_setting_for_usr_dialog.h"
#include "ui_credentials_dialog.h"
#include "ui_ip_settings_dialog.h"
#include "ui_select_hardware_dialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

namespace {

struct Form
{
    std::unique_ptr<QDialog> dialog;
    std::function<void()> destroy;
};

template <typename Ui> Form build(int width, int height)
{
    auto dialog = std::make_unique<QDialog>();
    auto *ui = new Ui;
    ui->setupUi(dialog.get());
    dialog->setFixedSize(width, height);
    dialog->show();
    return {std::move(dialog), [ui] {
                delete ui;
            }};
}

Form build_form(const QString &name)
{
    if (name == QLatin1String("Select_hardware_Dialog"))
        return build<Ui::Select_hardware_Dialog>(405, 341);
    if (name == QLatin1String("Credentials_Dialog"))
        return build<Ui::Credentials_Dialog>(405, 205);
    if (name == QLatin1String("IP_Settings_Dialog"))
        return build<Ui::IP_Settings_Dialog>(500, 450);
    return build<Ui::Change_setting_for_USR_Dialog>(425, 341);
}

// The longest texts the program puts into a form's empty widgets at run time.
void fill_run_time_texts(QDialog *dialog)
{
    const QString address = QStringLiteral("255.255.255.255");
    for (auto *label : dialog->findChildren<QLabel *>())
        if (label->text().isEmpty())
            label->setText(address);
    for (auto *edit : dialog->findChildren<QLineEdit *>()) {
        const QString name = edit->objectName();
        if (name == QLatin1String("lineEdit_Name"))
            edit->setText(QStringLiteral("Meeting room 12B")); // 16 characters
        else if (name.contains(QLatin1String("sername")) || name.contains(QLatin1String("assword")))
            edit->setText(QStringLiteral("MMMMMM"));
        else
            edit->setText(address);
    }
    if (auto *list = dialog->findChild<QComboBox *>())
        list->addItem(QStringLiteral("192.168.100.200   ROOM1"));
}

QWidget *next_tab_stop(QWidget *w)
{
    QWidget *next = w->nextInFocusChain();
    while (next != w && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class tst_usr_forms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texts_fit_data();
    void texts_fit();
    void labels_name_their_controls_data();
    void labels_name_their_controls();
    void tab_order_follows_layout_data();
    void tab_order_follows_layout();
};

void tst_usr_forms::initTestCase()
{
    adapt_look_to_platform();
}

void tst_usr_forms::texts_fit_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("hardware selection") << "Select_hardware_Dialog";
    QTest::newRow("login") << "Credentials_Dialog";
    QTest::newRow("IP settings") << "IP_Settings_Dialog";
    QTest::newRow("admin settings") << "Change_setting_for_USR_Dialog";
}

void tst_usr_forms::texts_fit()
{
    QFETCH(QString, form);
    Form f = build_form(form);
    fill_run_time_texts(f.dialog.get());
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
    if (!qEnvironmentVariableIsEmpty("KM_FORM_SHOTS"))
        f.dialog->grab().save(qEnvironmentVariable("KM_FORM_SHOTS") + '/' + form + ".png");

    // The same measure as the window's: a text's width against its room, and its glyphs
    // (not the line's leading) inside the shown area.
    const QStringList cut = cut_texts(f.dialog.get());
    f.destroy();
    QVERIFY2(cut.isEmpty(), qPrintable(QLatin1Char('\n') + cut.join(QLatin1Char('\n'))));
}

void tst_usr_forms::labels_name_their_controls_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("pairs"); // label, control, label, control, ...

    QTest::newRow("hardware selection")
        << "Select_hardware_Dialog" << QStringList{"label", "comboBox"};
    QTest::newRow("login") << "Credentials_Dialog"
                           << QStringList{"label", "lineEdit_username", "label_2",
                                          "lineEdit_password"};
    QTest::newRow("IP settings") << "IP_Settings_Dialog"
                                 << QStringList{"label_9",  "radioButton_DHCP",
                                                "label_11", "lineEdit_IPv4_Address",
                                                "label_10", "lineEdit_Subnet_Mask",
                                                "label_12", "lineEdit_Default_Gateway"};
    QTest::newRow("admin settings")
        << "Change_setting_for_USR_Dialog"
        << QStringList{"label_2",           "lineEdit_Name", "label_3",
                       "lineEdit_Username", "label_4",       "lineEdit_Password"};
}

void tst_usr_forms::labels_name_their_controls()
{
    QFETCH(QString, form);
    QFETCH(QStringList, pairs);
    Form f = build_form(form);
    for (int i = 0; i < pairs.size(); i += 2) {
        auto *label = f.dialog->findChild<QLabel *>(pairs[i]);
        QVERIFY2(label, qPrintable(pairs[i]));
        QVERIFY2(label->buddy() && label->buddy()->objectName() == pairs[i + 1],
                 qPrintable(pairs[i]));
        // What screen readers see: the relation the accessibility bridge reports.
        bool tied = false;
        for (const auto &relation :
             QAccessible::queryAccessibleInterface(label->buddy())->relations(QAccessible::Label))
            tied = tied || relation.first->object() == label;
        QVERIFY2(tied, qPrintable(pairs[i] + QStringLiteral(" has no label relation")));
    }
    f.destroy();
}

void tst_usr_forms::tab_order_follows_layout_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("hardware selection")
        << "Select_hardware_Dialog"
        << QStringList{"comboBox", "pushButton_Refresh", "pushButton_Continue"};
    QTest::newRow("login") << "Credentials_Dialog"
                           << QStringList{"lineEdit_username", "lineEdit_password",
                                          "pushButton_ip_allocation"};
    QTest::newRow("IP settings") << "IP_Settings_Dialog"
                                 << QStringList{"radioButton_DHCP",         "radioButton_Static",
                                                "lineEdit_IPv4_Address",    "lineEdit_Subnet_Mask",
                                                "lineEdit_Default_Gateway", "pushButton_Apply_IP",
                                                "pushButton_Connect"};
    QTest::newRow("admin settings") << "Change_setting_for_USR_Dialog"
                                    << QStringList{"lineEdit_Name", "lineEdit_Username",
                                                   "lineEdit_Password", "pushButton_Apply"};
}

void tst_usr_forms::tab_order_follows_layout()
{
    QFETCH(QString, form);
    QFETCH(QStringList, order);
    Form f = build_form(form);
    int last_y = -1;
    for (int i = 0; i < order.size(); ++i) {
        QWidget *w = f.dialog->findChild<QWidget *>(order[i]);
        QVERIFY2(w, qPrintable(order[i]));
        // Each stop stands below or to the right of the one before it.
        const QPoint at = w->mapTo(f.dialog.get(), QPoint(0, 0));
        QVERIFY2(at.y() >= last_y, qPrintable(order[i]));
        last_y = at.y();
        if (i + 1 < order.size())
            QCOMPARE(next_tab_stop(w)->objectName(), order[i + 1]);
    }
    f.destroy();
}

QTEST_MAIN(tst_usr_forms)
#include "tst_usr_forms.moc"
