// Custom mouse movement settings and resolution lists without a link: the command texts, the
// edit fields, the validation table, and what a submit does to the lists and the refresh.
#include "device/mouse_text.h"
#include "support/clicks.h"
#include "support/main_window_probe.h"
#include "support/modal_driver.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// The main window with its wizard cancelled at the method dialog; the driver stays to accept
// and record the warnings.
struct Unlinked
{
    ModalDriver driver;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
    Unlinked()
    {
        driver.then_close();
        window = std::make_unique<KM_Configuration_Tool_Quorin>();
        driver.clear_messages();
    }
    MainWindowProbe probe() const { return MainWindowProbe(*window); }
    Ui::XNT_Mobile_Setter_UI &ui() const { return probe().ui(); }

    // Custom items as the reply update adds them, from slot texts.
    void add_custom_items(const QStringList &names) const
    {
        for (const QString &name : names)
            probe().add_custom_resolution_items("001 001 " + name.toStdString(), 8);
    }
    void fill_fields(const QString &name, const QString &x, const QString &y) const
    {
        ui().lineEdit_Mouse_Movement_Name->setText(name);
        ui().lineEdit_Mouse_Movement_X->setText(x);
        ui().lineEdit_Mouse_Movement_Y->setText(y);
    }
    QStringList item_texts(int index) const
    {
        QStringList texts;
        for (QComboBox *list : probe().resolution_combos())
            texts << (index < list->count() ? list->itemText(index) : QString());
        return texts;
    }
};

const QString range_message = QStringLiteral("Mouse Speed Range is between 1-500");
const QString name_taken = QStringLiteral("This custom name already exists");

} // namespace

class TestMouseSettings : public QObject
{
    Q_OBJECT

private slots:
    void movement_command_is_cut_after_99_bytes_data();
    void movement_command_is_cut_after_99_bytes();
    void stored_command_from_the_reply_data();
    void stored_command_from_the_reply();
    void resolution_command_counts_from_one_data();
    void resolution_command_counts_from_one();
    void slot_choice_fills_the_fields_data();
    void slot_choice_fills_the_fields();
    void validation_data();
    void validation();
    void custom_items_join_all_four_lists_data();
    void custom_items_join_all_four_lists();
    void removal_needs_all_custom_items_data();
    void removal_needs_all_custom_items();
    void submit_renames_the_slot_item_and_refreshes_later_data();
    void submit_renames_the_slot_item_and_refreshes_later();
};

void TestMouseSettings::movement_command_is_cut_after_99_bytes_data()
{
    // "//MM C1 200 300 " takes 16 bytes, so 82 name bytes leave room for the final space.
    QTest::addColumn<int>("name_length");
    QTest::addColumn<bool>("final_space_kept");
    QTest::newRow("short name") << 4 << true;
    QTest::newRow("name filling the buffer exactly") << 82 << true;
    QTest::newRow("one byte more drops the final space") << 83 << false;
    QTest::newRow("very long name") << 100000 << false;
}

void TestMouseSettings::movement_command_is_cut_after_99_bytes()
{
    QFETCH(int, name_length);
    QFETCH(bool, final_space_kept);
    const std::string name(name_length, 'n');
    const std::string command = custom_movement_command(1, "200", "300", name);
    QVERIFY(command.size() <= 99);
    QCOMPARE(command.substr(0, 20), std::string("//MM C1 200 300 nnnn"));
    QCOMPARE(command.back() == ' ', final_space_kept);
    QCOMPARE(command.size(), std::min<std::size_t>(99, 17 + name_length));
}

void TestMouseSettings::stored_command_from_the_reply_data()
{
    const QByteArray reply = "KM Port Limit: 4\nC1\t120 080 SLOW\nC2\t  7   9 X Y\nC4\t1\n"
                             "Channels resolution: 1 2 3 4\n";
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("custom_items");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("command");
    const QStringList items = {"SLOW", "XY", "MID", "TOP"};
    QTest::newRow("device fields and listed name")
        << reply << items << 1 << QByteArray("//MM C1 120 080 SLOW");
    QTest::newRow("blank-padded fields folded")
        << reply << items << 2 << QByteArray("//MM C2 7 9 XY");
    QTest::newRow("missing slot line reads 0")
        << reply << items << 3 << QByteArray("//MM C3 0 MID");
    QTest::newRow("slot text too short for Y")
        << reply << items << 4 << QByteArray("//MM C4 1 TOP");
    QTest::newRow("no custom item: no name")
        << reply << QStringList() << 1 << QByteArray("//MM C1 120 080 ");
    QTest::newRow("name cut after 49 bytes")
        << reply << QStringList{QString(60, u'N')} << 1
        << QByteArray("//MM C1 120 080 ") + QByteArray(33, 'N');
    QTest::newRow("no reply yet") << QByteArray() << items << 1 << QByteArray();
    QTest::newRow("slot 0") << reply << items << 0 << QByteArray();
    QTest::newRow("slot 5") << reply << items << 5 << QByteArray();
}

void TestMouseSettings::stored_command_from_the_reply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, custom_items);
    QFETCH(int, slot);
    QFETCH(QByteArray, command);
    Unlinked w;
    w.probe().settings_reply_text() = reply.toStdString();
    for (QComboBox *list : w.probe().resolution_combos())
        list->addItems(custom_items);
    QCOMPARE(QByteArray::fromStdString(w.probe().custom_setting_command(slot)), command);
}

void TestMouseSettings::resolution_command_counts_from_one_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("first fixed item") << 1 << 0 << QByteArray("//CE 1 1");
    QTest::newRow("last fixed item") << 4 << 8 << QByteArray("//CE 4 9");
    QTest::newRow("custom C2") << 2 << 10 << QByteArray("//CE 2 11");
    QTest::newRow("custom C4") << 3 << 12 << QByteArray("//CE 3 13");
}

void TestMouseSettings::resolution_command_counts_from_one()
{
    QFETCH(int, channel);
    QFETCH(int, index);
    QFETCH(QByteArray, command);
    Unlinked w;
    w.add_custom_items({"A", "B", "C", "D"});
    QComboBox *list = w.probe().resolution_combos()[channel - 1];
    list->setCurrentIndex(index);
    const char digit = static_cast<char>('0' + channel);
    QCOMPARE(QByteArray::fromStdString(w.probe().resolution_command(digit, list)), command);
}

void TestMouseSettings::slot_choice_fills_the_fields_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("name");
    QTest::newRow("name with a blank") << "120 080 SLOW MOVE"
                                       << "120"
                                       << "080"
                                       << "SLOWMOVE";
    QTest::newRow("tabs and blanks dropped from the name") << "001 002 \tfast lane\t"
                                                           << "001"
                                                           << "002"
                                                           << "fastlane";
    QTest::newRow("too short for a name") << "120 080 "
                                          << "120"
                                          << "080"
                                          << "";
    QTest::newRow("too short for Y") << "1234"
                                     << "123"
                                     << ""
                                     << "";
    QTest::newRow("short X") << "12"
                             << "12"
                             << ""
                             << "";
    QTest::newRow("empty label") << ""
                                 << ""
                                 << ""
                                 << "";
}

void TestMouseSettings::slot_choice_fills_the_fields()
{
    QFETCH(QString, label);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, name);
    Unlinked w;
    w.probe().apply_entry_to_page(16, label.toStdString());
    w.fill_fields("old", "9", "9");
    w.ui().comboBox_number_of_setting->setCurrentIndex(1);
    QCOMPARE(w.ui().lineEdit_Mouse_Movement_X->text(), x);
    QCOMPARE(w.ui().lineEdit_Mouse_Movement_Y->text(), y);
    QCOMPARE(w.ui().lineEdit_Mouse_Movement_Name->text(), name);
}

void TestMouseSettings::validation_data()
{
    // Custom items C1..C4: FAST, SLOW, Mid, TOP.
    QTest::addColumn<int>("slot_index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("valid") << 0 << "Quick"
                           << "200"
                           << "300"
                           << "";
    QTest::newRow("all empty: name first") << 0 << ""
                                           << ""
                                           << ""
                                           << "Enter name of setting";
    QTest::newRow("empty X") << 0 << "Quick"
                             << ""
                             << "300"
                             << "Enter X for setting";
    QTest::newRow("empty Y") << 0 << "Quick"
                             << "200"
                             << ""
                             << "Enter Y for setting";
    QTest::newRow("another slot's name in lower case") << 0 << "slow"
                                                       << "5"
                                                       << "5" << name_taken;
    QTest::newRow("own slot's name kept") << 1 << "slow"
                                          << "5"
                                          << "5"
                                          << "";
    QTest::newRow("4k meets the fixed 4K") << 0 << "4k"
                                           << "5"
                                           << "5" << name_taken;
    QTest::newRow("1080p differs from 1080P") << 0 << "1080p"
                                              << "5"
                                              << "5"
                                              << "";
    QTest::newRow("mixed-case item never met") << 0 << "Mid"
                                               << "5"
                                               << "5"
                                               << "";
    QTest::newRow("name checked before range") << 0 << "slow"
                                               << "0"
                                               << "5" << name_taken;
    QTest::newRow("X 0") << 0 << "Quick"
                         << "0"
                         << "300" << range_message;
    QTest::newRow("X 501") << 0 << "Quick"
                           << "501"
                           << "300" << range_message;
    QTest::newRow("X not a number") << 0 << "Quick"
                                    << "abc"
                                    << "300" << range_message;
    QTest::newRow("X beyond int") << 0 << "Quick"
                                  << "4294967297"
                                  << "300" << range_message;
    QTest::newRow("Y 501") << 0 << "Quick"
                           << "200"
                           << "501" << range_message;
    QTest::newRow("X 500 and Y 1") << 0 << "Quick"
                                   << "500"
                                   << "1"
                                   << "";
    QTest::newRow("leading zeros") << 0 << "Quick"
                                   << "080"
                                   << "001"
                                   << "";
}

void TestMouseSettings::validation()
{
    QFETCH(int, slot_index);
    QFETCH(QString, name);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, message);
    Unlinked w;
    w.add_custom_items({"FAST", "SLOW", "Mid", "TOP"});
    w.ui().comboBox_number_of_setting->setCurrentIndex(slot_index);
    w.fill_fields(name, x, y);
    QCOMPARE(w.probe().validate_custom_setting(), message.isEmpty());
    QCOMPARE(w.driver.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    for (int icon : w.driver.message_icons())
        QCOMPARE(icon, int(QMessageBox::Warning));
}

void TestMouseSettings::custom_items_join_all_four_lists_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("item"); // null: refused
    QTest::newRow("slot text") << QByteArray("120 080 SLOW MOVE") << 8 << "SLOWMOVE";
    QTest::newRow("stored command") << QByteArray("//MM C1 120 080 SLOW") << 15 << "SLOW";
    QTest::newRow("absent slot reads 0") << QByteArray("0") << 8 << QString();
    QTest::newRow("empty stored line") << QByteArray() << 15 << QString();
}

void TestMouseSettings::custom_items_join_all_four_lists()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(QString, item);
    Unlinked w;
    if (item.isNull()) {
        // The reply update turns this into a re-query, so it must reach the caller.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 w.probe().add_custom_resolution_items(text.toStdString(), offset));
        QCOMPARE(w.item_texts(9), QStringList(4, QString()));
        return;
    }
    w.probe().add_custom_resolution_items(text.toStdString(), offset);
    QCOMPARE(w.item_texts(9), QStringList(4, item));
    for (QComboBox *list : w.probe().resolution_combos())
        QCOMPARE(list->count(), 10);
}

void TestMouseSettings::removal_needs_all_custom_items_data()
{
    QTest::addColumn<int>("custom_items");
    QTest::addColumn<int>("count_after");
    QTest::newRow("13 items: the four custom ones go") << 4 << 9;
    QTest::newRow("12 items: nothing removed") << 3 << 12;
}

void TestMouseSettings::removal_needs_all_custom_items()
{
    QFETCH(int, custom_items);
    QFETCH(int, count_after);
    Unlinked w;
    w.add_custom_items(QStringList{"A", "B", "C", "D"}.mid(0, custom_items));
    w.probe().controls_live() = false;
    w.probe().remove_custom_resolution_items();
    for (QComboBox *list : w.probe().resolution_combos())
        QCOMPARE(list->count(), count_after);
    QCOMPARE(w.item_texts(8), QStringList(4, "1920x4320"));
    // The flag is set again only by a removal that took place.
    QCOMPARE(w.probe().controls_live(), count_after == 9);
}

void TestMouseSettings::submit_renames_the_slot_item_and_refreshes_later_data()
{
    QTest::addColumn<bool>("with_custom_items");
    QTest::newRow("custom items listed") << true;
    QTest::newRow("no custom items") << false;
}

void TestMouseSettings::submit_renames_the_slot_item_and_refreshes_later()
{
    QFETCH(bool, with_custom_items);
    Unlinked w;
    if (with_custom_items)
        w.add_custom_items({"A", "B", "C", "D"});
    const int count = with_custom_items ? 13 : 9;
    QPushButton *submit = w.ui().pushButton_Submit_Custom_Mouse_Movement_Settings;
    submit->setEnabled(true);
    w.window->show();
    w.ui().comboBox_number_of_setting->setCurrentIndex(2);
    w.fill_fields("Fast", "200", "300");
    // Emptied by the refresh, so it shows when the refresh ran.
    w.probe().reply_buffer() = QStringLiteral("pending");
    QVERIFY(click_button(submit));
    QVERIFY(!w.probe().custom_submit_ready());
    const QStringList renamed = with_custom_items ? QStringList(4, "Fast") : QStringList(4, "");
    QCOMPARE(w.item_texts(11), renamed);

    // Until the next update the button is inert.
    w.fill_fields("Other", "5", "5");
    QVERIFY(click_button(submit));
    QCOMPARE(w.item_texts(11), renamed);
    QVERIFY(w.driver.messages().isEmpty());

    QTest::qWait(600);
    QCOMPARE(w.probe().reply_buffer(), QStringLiteral("pending"));
    QCOMPARE(w.ui().comboBox_mouse_movement_resolution_setting_1->count(), count);
    QTRY_VERIFY_WITH_TIMEOUT(w.probe().reply_buffer().isEmpty(), 2000);
    // The refresh removes the custom items for the update to put back.
    QCOMPARE(w.ui().comboBox_mouse_movement_resolution_setting_1->count(), 9);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestMouseSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mouse_settings.moc"
