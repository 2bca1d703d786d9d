// The forms as the rest of the program relies on them: handlers are connected by object name,
// combo-box indexes become device commands, and a few texts carry significant blanks.
#include "ui_configuration_page.h"
#include "ui_km_configuration_tool.h"
#include "ui_layout_page.h"
#include "ui_mouse_speed_page.h"
#include "ui_select_connection_method_dialog.h"
#include "ui_yes_no_dialog.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QMainWindow>
#include <QtTest>

class tst_main_form : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pages_are_forms_of_their_own();
    void combo_box_items_data();
    void combo_box_items();
    void widget_classes_and_places_data();
    void widget_classes_and_places();
    void texts_data();
    void texts();
    void layout_table_is_empty_4_by_4();
    void lists_open_in_their_box_font();

    void dialog_widgets_data();
    void dialog_widgets();
    void method_radio_buttons_exclude_each_other();

private:
    QWidget *area(const QString &name) const;
    template <typename Form> void add_page(Form &form);

    QMainWindow window;
    Ui::XNT_Mobile_Setter_UI ui;
    int pages_in_window_form = -1;
    Ui::Configuration_Page configuration_ui;
    Ui::Mouse_Speed_Page mouse_ui;
    Ui::Layout_Page layout_ui;
    QDialog yes_no;
    Ui::Yes_No_Dialog yes_no_ui;
    QDialog method;
    Ui::Select_connection_method_Dialog method_ui;
};

void tst_main_form::initTestCase()
{
    ui.setupUi(&window);
    pages_in_window_form = ui.stackedWidget->count();
    // As the window holds them: each page's form on a widget of its own, in the stacked area.
    add_page(configuration_ui);
    add_page(mouse_ui);
    add_page(layout_ui);
    yes_no_ui.setupUi(&yes_no);
    method_ui.setupUi(&method);
}

template <typename Form> void tst_main_form::add_page(Form &form)
{
    auto *page = new QWidget(ui.stackedWidget);
    form.setupUi(page);
    ui.stackedWidget->addWidget(page);
}

QWidget *tst_main_form::area(const QString &name) const
{
    return window.findChild<QWidget *>(name);
}

void tst_main_form::pages_are_forms_of_their_own()
{
    QCOMPARE(window.objectName(), QStringLiteral("XNT_Mobile_Setter_UI"));
    QCOMPARE(window.centralWidget(), ui.centralwidget);
    QVERIFY(ui.centralwidget->isAncestorOf(ui.stackedWidget));

    // The window's form leaves the stacked area to the pages, which the window adds in index
    // order; each page's form names its root as the window's tree has it.
    QCOMPARE(pages_in_window_form, 0);
    QCOMPARE(ui.stackedWidget->widget(0)->objectName(), QStringLiteral("page_1"));
    QCOMPARE(ui.stackedWidget->widget(1)->objectName(), QStringLiteral("page_2"));
    QCOMPARE(ui.stackedWidget->widget(2)->objectName(), QStringLiteral("page_4"));
    const QSizePolicy first_page = ui.stackedWidget->widget(0)->sizePolicy();
    QCOMPARE(first_page.horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(first_page.verticalPolicy(), QSizePolicy::Fixed);
}

void tst_main_form::combo_box_items_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");

    const QStringList one_to_four = {"1", "2", "3", "4"};
    QTest::newRow("KM control") << "comboBox_KM_Control" << one_to_four;
    QTest::newRow("USB control") << "comboBox_USB_Control" << one_to_four;
    QTest::newRow("mouse mode") << "comboBox_Select_Display_Mode"
                                << QStringList{"Absolute Mode", "Relative Mode"};
    QTest::newRow("active ports") << "comboBox_Select_active_port"
                                  << QStringList{"Ports 1 and 2", "Ports 1, 2, and 3",
                                                 "Ports 1, 2, 3, and 4"};
    QTest::newRow("cursor rolling")
        << "comboBox_Enable_or_Disable_Cursor_Roll" << QStringList{"Off", "On"};
    QTest::newRow("custom setting number")
        << "comboBox_number_of_setting" << QStringList{"C1", "C2", "C3", "C4"};
    // An item's index is what reaches the device, so "2K" stays at 2, after "4K".
    const QStringList resolutions = {"1080p",     "4K",        "2K",
                                     "3840x1080", "5760x1080", "7680x1080",
                                     "1920x2160", "1920x3240", "1920x4320"};
    for (int channel = 1; channel <= 4; ++channel) {
        const QString name =
            QStringLiteral("comboBox_mouse_movement_resolution_setting_%1").arg(channel);
        QTest::newRow(qPrintable(QStringLiteral("resolution channel %1").arg(channel)))
            << name << resolutions;
    }
    QTest::newRow("serial ports, filled at run time") << "comboBox_SelectPort" << QStringList{};
}

void tst_main_form::combo_box_items()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);

    auto *combo = window.findChild<QComboBox *>(name);
    QVERIFY2(combo, qPrintable(name));
    // The port list updates its items as it opens; the others make their open list then.
    const char *const class_name =
        name == QLatin1String("comboBox_SelectPort") ? "PortComboBox" : "FormComboBox";
    QCOMPARE(combo->metaObject()->className(), class_name);
    QStringList actual;
    for (int i = 0; i < combo->count(); ++i)
        actual << combo->itemText(i);
    QCOMPARE(actual, items);
    QCOMPARE(combo->currentIndex(), items.isEmpty() ? -1 : 0);
}

void tst_main_form::widget_classes_and_places_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("class_name");
    QTest::addColumn<QString>("area_name");

    const auto row = [](const char *name, const char *class_name, const char *area_name) {
        QTest::newRow(name) << name << QByteArray(class_name) << area_name;
    };

    for (const char *name :
         {"pushButton_Connection_Indicator", "pushButton_Refresh", "ConfigurationBtn",
          "pushButton_Mouse_Speed_Settings", "TopologyAndDisplayBtn", "pushButton_ON_Connection",
          "pushButton_OFF_Connection", "pushButton_Create_Settings_File",
          "pushButton_Load_Settings_File", "pushButton_Admin_Settings",
          "pushButton_Connection_Settings"})
        row(name, "QPushButton", "leftMenu_2");
    for (const char *name :
         {"label_52", "label_current_Ip", "label_name_of_USR", "label_Select_port"})
        row(name, "QLabel", "leftMenu_2");

    for (const char *name : {"pushButton_Factory_Reset", "pushButton_Soft_Reset",
                             "pushButton_ON_Beep", "pushButton_OFF_Beep"})
        row(name, "QPushButton", "page_1");
    row("label_Current_Hotkey_Trigger_Data", "QLabel", "page_1");
    row("textEdit_Main_Terminal", "QTextEdit", "page_1");
    row("line", "QFrame", "page_1");

    for (const char *name :
         {"lineEdit_Mouse_Movement_Name", "lineEdit_Mouse_Movement_X", "lineEdit_Mouse_Movement_Y"})
        row(name, "QLineEdit", "page_2");
    row("pushButton_Submit_Custom_Mouse_Movement_Settings", "QPushButton", "page_2");
    for (const char *name :
         {"label_Custom_1", "label_Custom_2", "label_Custom_3", "label_Custom_4"})
        row(name, "QLabel", "page_2");

    row("tableWidget", "QTableWidget", "page_4");
    row("pushButtonSubmit", "QPushButton", "page_4");
}

void tst_main_form::widget_classes_and_places()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, class_name);
    QFETCH(QString, area_name);

    auto *widget = window.findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(QByteArray(widget->metaObject()->className()), class_name);
    QVERIFY(area(area_name)->isAncestorOf(widget));
}

void tst_main_form::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("expected");

    QTest::newRow("window title, leading blank")
        << "XNT_Mobile_Setter_UI" << QByteArray("windowTitle") << " KM Configuration Tool";
    QTest::newRow("factory reset, leading blank")
        << "pushButton_Factory_Reset" << QByteArray("text") << " Factory Reset";
    QTest::newRow("Y heading, three trailing blanks") << "label_27" << QByteArray("text") << "Y   ";
    QTest::newRow("number heading, non-ASCII") << "label_16" << QByteArray("text") << "№";

    // Filled in by the program; anything left from the form would show until then.
    for (const char *name :
         {"label_current_Ip", "label_name_of_USR", "label_Current_Hotkey_Trigger_Data",
          "label_Custom_1", "label_Custom_2", "label_Custom_3", "label_Custom_4",
          "lineEdit_Mouse_Movement_Name", "lineEdit_Mouse_Movement_X", "lineEdit_Mouse_Movement_Y",
          "pushButton_Connection_Indicator", "pushButton_Refresh"})
        QTest::newRow(qPrintable(QStringLiteral("%1 empty").arg(name)))
            << name << QByteArray("text") << QString();
    QTest::newRow("terminal empty")
        << "textEdit_Main_Terminal" << QByteArray("plainText") << QString();
}

void tst_main_form::texts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QString, expected);

    QObject *object = name == window.objectName() ? &window : window.findChild<QObject *>(name);
    QVERIFY2(object, qPrintable(name));
    const QVariant value = object->property(property.constData());
    QVERIFY(value.isValid());
    QCOMPARE(value.toString(), expected);
}

void tst_main_form::lists_open_in_their_box_font()
{
    const QList<FormComboBox *> boxes = window.findChildren<FormComboBox *>();
    QCOMPARE(boxes.size(), 10);
    for (FormComboBox *box : boxes) {
        // The open list is made when it opens, not when the form gives the box its font.
        QVERIFY2(box->findChildren<QAbstractItemView *>().isEmpty(), qPrintable(box->objectName()));
        box->showPopup();
        QCOMPARE(box->view()->font(), box->font());
        box->hidePopup();
    }
}

void tst_main_form::layout_table_is_empty_4_by_4()
{
    QTableWidget *table = layout_ui.tableWidget;
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->columnCount(), 4);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            QVERIFY2(!table->item(row, column),
                     qPrintable(QStringLiteral("item at %1,%2").arg(row).arg(column)));
    QVERIFY(table->horizontalHeader()->isHidden());
    QVERIFY(table->verticalHeader()->isHidden());
}

void tst_main_form::dialog_widgets_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("class_name");

    const auto row = [](const char *dialog, const char *name, const char *class_name) {
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(dialog, name)))
            << dialog << name << QByteArray(class_name);
    };
    row("Yes_No_Dialog", "label_message", "QLabel");
    row("Yes_No_Dialog", "pushButton_OK", "QPushButton");
    row("Yes_No_Dialog", "pushButton_Cancel", "QPushButton");
    row("Select_connection_method_Dialog", "radioButton_TCP_IP", "QRadioButton");
    row("Select_connection_method_Dialog", "radioButton_RS232", "QRadioButton");
    row("Select_connection_method_Dialog", "pushButton_continue", "QPushButton");
}

void tst_main_form::dialog_widgets()
{
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    QFETCH(QByteArray, class_name);

    QDialog *root = dialog == yes_no.objectName() ? &yes_no : &method;
    QCOMPARE(root->objectName(), dialog);
    auto *widget = root->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(QByteArray(widget->metaObject()->className()), class_name);
}

void tst_main_form::method_radio_buttons_exclude_each_other()
{
    QRadioButton *tcp_ip = method_ui.radioButton_TCP_IP;
    QRadioButton *rs232 = method_ui.radioButton_RS232;
    QCOMPARE(tcp_ip->parentWidget(), rs232->parentWidget());
    QVERIFY(!tcp_ip->isChecked());
    QVERIFY(!rs232->isChecked());

    tcp_ip->setChecked(true);
    rs232->setChecked(true);
    QVERIFY(!tcp_ip->isChecked());
    tcp_ip->setChecked(true);
    QVERIFY(!rs232->isChecked());
}

QTEST_MAIN(tst_main_form)
#include "tst_main_form.moc"
