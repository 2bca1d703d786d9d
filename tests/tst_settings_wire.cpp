// Settings files against the simulated device: a saved file brings every control back and
// replays its commands in two stages; broken files apply, send and report what they should;
// a save that cannot be written keeps the old file.
#include "support/clicks.h"
#include "support/device_check.h"
#include "support/sample_replies.h"
#include "support/sample_settings.h"
#include "support/serial_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

// Answers the next file dialog with path, or rejects it when path is empty. With
// make_folder, a folder appears at the path once the dialog has taken it, as if made
// meanwhile: a file dialog never hands back a folder itself.
ModalDriver::Action choose_file(const QString &path, bool make_folder = false)
{
    return [path, make_folder](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return;
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        if (make_folder)
            QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                             [](const QString &chosen) { QDir().mkpath(chosen); });
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as its button
    };
}

// The channel cells of the grid as "channel@row,column", and the channels shown grey.
QStringList channel_cells(const WindowView &view, QStringList *grey)
{
    QStringList cells;
    for (int row = 0; row < view.grid()->rowCount(); ++row) {
        for (int column = 0; column < view.grid()->columnCount(); ++column) {
            const QTableWidgetItem *item = view.grid()->item(row, column);
            if (!item || !item->text().startsWith(QLatin1String("Channel ")))
                continue;
            const QString channel = item->text().mid(8, 1);
            cells << QStringLiteral("%1@%2,%3").arg(channel).arg(row).arg(column);
            if (item->background() == QBrush(Qt::gray))
                *grey << channel;
        }
    }
    cells.sort();
    grey->sort();
    return cells;
}

// Every control a settings file sets, as "name=value" lines.
QStringList page_state(const WindowView &view)
{
    QStringList state;
    state
        << QStringLiteral("km=%1").arg(view.combo("comboBox_KM_Control")->currentIndex())
        << QStringLiteral("usb=%1").arg(view.combo("comboBox_USB_Control")->currentIndex())
        << QStringLiteral("mode=%1").arg(view.combo("comboBox_Select_Display_Mode")->currentIndex())
        << QStringLiteral("ports=%1").arg(view.combo("comboBox_Select_active_port")->currentIndex())
        << QStringLiteral("rolling=%1")
               .arg(view.combo("comboBox_Enable_or_Disable_Cursor_Roll")->currentIndex())
        << QStringLiteral("buzzer=%1")
               .arg(view.button("pushButton_ON_Beep")->isEnabled() ? "off" : "on");
    for (int n = 0; n < 4; ++n) {
        QComboBox *list = view.resolution_lists()[n];
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        state << QStringLiteral("res%1=%2").arg(n + 1).arg(list->currentIndex())
              << QStringLiteral("items%1=%2").arg(n + 1).arg(items.mid(9).join('|'));
        state << QStringLiteral("label%1=%2").arg(n + 1).arg(view.custom_labels()[n]->text());
    }
    state << QStringLiteral("fields=%1|%2|%3")
                 .arg(view.line_edit("lineEdit_Mouse_Movement_X")->text(),
                      view.line_edit("lineEdit_Mouse_Movement_Y")->text(),
                      view.line_edit("lineEdit_Mouse_Movement_Name")->text());
    QStringList grey;
    const QStringList cells = channel_cells(view, &grey);
    state << QStringLiteral("grid=%1").arg(cells.join(' '))
          << QStringLiteral("grey=%1").arg(grey.join(','));
    return state;
}

// The state with the given "name=value" lines in place of their names' lines.
QStringList with_changes(QStringList state, const QStringList &changes)
{
    for (const QString &change : changes) {
        const QString name = change.section('=', 0, 0) + '=';
        for (QString &line : state)
            if (line.startsWith(name))
                line = change;
    }
    return state;
}

QByteArray with_value(QByteArray file, const QByteArray &label, const QByteArray &value)
{
    const int at = file.indexOf(label);
    const int end = file.indexOf('\n', at);
    return file.replace(at + label.size(), end - at - label.size(), value);
}

QByteArray without_line(QByteArray file, const QByteArray &label)
{
    const int at = file.indexOf(label);
    return file.remove(at, file.indexOf('\n', at) - at + 1);
}

QByteArray all_labels_without_values()
{
    QByteArray file;
    for (const QByteArray &line : typical_settings_file.split('\n'))
        if (!line.isEmpty())
            file += line.left(line.indexOf(": ") + 2) + '\n';
    return file;
}

using Commands = QList<QByteArray>;

const Commands refresh_queries = {"//rl", "//??", "//BP"};

Commands replaced(Commands commands, const QByteArray &from, const QByteArray &to)
{
    const qsizetype at = commands.indexOf(from);
    if (to.isNull())
        commands.removeAt(at);
    else
        commands[at] = to;
    return commands;
}

QString event_log_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/KM_log.txt");
}

// The closing message of a load that skipped the named entries (given in alphabetical order)
// and did not recognise that many lines.
QString applied_skipping(const QStringList &names = {}, int unrecognised = 0)
{
    QString message = QStringLiteral("Settings file applied");
    if (names.isEmpty() && unrecognised == 0)
        return message;
    if (!names.isEmpty())
        message += QStringLiteral(", %1 %2 skipped: %3")
                       .arg(names.size())
                       .arg(names.size() == 1 ? "entry" : "entries")
                       .arg(names.join(QStringLiteral(", ")));
    if (unrecognised > 0)
        message += QStringLiteral("%1%2 %3 not recognised")
                       .arg(names.isEmpty() ? ", " : "; ")
                       .arg(unrecognised)
                       .arg(unrecognised == 1 ? "line" : "lines");
    return message + QStringLiteral(" (see the event log: %1)").arg(event_log_path());
}

bool is_closing_message(const QString &message)
{
    return message.startsWith(QStringLiteral("Settings file applied"));
}

QString event_log_text()
{
    QFile log(event_log_path());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// A state in which every one of those settings differs.
const QList<QByteArray> other_device = {"port_limit 2",
                                        "rolling off",
                                        "mouse_mode absolute",
                                        "buzzer off",
                                        "km 1",
                                        "usb 4",
                                        "slot 1 10 20 ALPHA",
                                        "slot 2 30 40 BETA",
                                        "slot 3 50 60 GAMMA",
                                        "slot 4 70 80 DELTA",
                                        "resolution 1 2",
                                        "resolution 2 C3",
                                        "resolution 3 C4",
                                        "resolution 4 5",
                                        "layout 1 2 5 6"};

// The simulated module of this test (see tests/CMakeLists.txt).
const QString module_address = QStringLiteral("10.99.0.20");

// The items of the four resolution lists, one text per list.
QStringList resolution_items(const WindowView &view)
{
    QStringList lists;
    for (QComboBox *list : view.resolution_lists()) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        lists << items.join('|');
    }
    return lists;
}

// The device answered and the pages show its state: status, settings and layout applied.
bool shows_device(const WindowView &view, SimClient &sim)
{
    return view.live() && device_mismatch(view, sim).isEmpty();
}

} // namespace

class TestSettingsWire : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void saved_file_brings_the_device_back_data();
    void saved_file_brings_the_device_back();
    void broken_files_data();
    void broken_files();
    void unwritable_folder_keeps_the_old_file();
    void second_load_within_two_seconds_has_one_stage_two();
    void stage_two_dropped_when_its_link_closed_data();
    void stage_two_dropped_when_its_link_closed();
    void slot_held_unset_loads_back_whole();
    // Last: closing the network row's window closes the event log the others read.
    void saves_start_no_update_data();
    void saves_start_no_update();

private:
    // Refresh, and the update it starts applied at the first attempt.
    bool read_device_again();
    // Loads through the button; the commands of each stage, without the layout re-read
    // that a topology command makes the device ask for. The page as the load left it goes
    // to *state. applies: the file is read and its stage two comes (closing message);
    // make_folder: see choose_file.
    bool load(const QString &path, bool applies, Commands *stage_one, Commands *stage_two,
              QStringList *state, qint64 *stage_gap_ms = nullptr, bool make_folder = false);
    // The commands received since the last call, once the program has been quiet for a while
    // (the link is a local terminal: a write arrives within milliseconds).
    Commands settled_commands();

    SerialSession s;
    QTemporaryDir dir;
};

void TestSettingsWire::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(s.start());
    QVERIFY(s.wait_until_live());
}

bool TestSettingsWire::read_device_again()
{
    s.sim.clear();
    // Refresh stays disabled for a while after each click: this waits until it takes one.
    ModalDriver::click(&s.window(), QStringLiteral("pushButton_Refresh"));
    // A retry would have sent the queries again before the controls went live.
    return s.wait_until_live() && settled_commands() == refresh_queries;
}

Commands TestSettingsWire::settled_commands()
{
    Commands seen = s.sim.commands();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300) {
        QTest::qWait(50);
        const Commands now = s.sim.commands();
        if (now != seen) {
            seen = now;
            quiet.restart();
        }
    }
    s.sim.clear();
    return seen;
}

bool TestSettingsWire::load(const QString &path, bool applies, Commands *stage_one,
                            Commands *stage_two, QStringList *state, qint64 *stage_gap_ms,
                            bool make_folder)
{
    s.sim.clear();
    s.driver.clear_messages();
    s.driver.then(choose_file(path, make_folder));
    QElapsedTimer clock;
    if (!click_button(s.view().button("pushButton_Load_Settings_File")))
        return false;
    clock.start();
    if (!s.driver.wait_done())
        return false;
    *stage_one = settled_commands();
    // Stage two ends with its message; a refused or cancelled load shows its message in
    // stage one and then sends nothing more.
    if (applies) {
        if (stage_gap_ms) {
            if (!QTest::qWaitFor([&] { return !s.sim.commands().isEmpty(); }, 4000))
                return false;
            *stage_gap_ms = clock.elapsed();
        }
        if (!QTest::qWaitFor(
                [&] {
                    const QStringList shown = s.driver.messages();
                    return std::any_of(shown.begin(), shown.end(), is_closing_message);
                },
                4000))
            return false;
        // Taken before the device's answer to a topology command has come back (it rebuilds
        // the grid a second later).
        *state = page_state(s.view());
    } else {
        QTest::qWait(2300); // the stage-two timer has fired by then
        *state = page_state(s.view());
    }
    *stage_two = settled_commands();
    // The device's notice of a new layout makes the program ask for it ("//BP") and show it
    // a second after the reply: that settles before the next step.
    if (stage_two->removeAll("//BP") > 0)
        QTest::qWait(1300);
    return true;
}

void TestSettingsWire::saved_file_brings_the_device_back_data()
{
    QTest::addColumn<bool>("crlf");
    QTest::newRow("LF line ends") << false;
    QTest::newRow("CR LF line ends") << true;
}

void TestSettingsWire::saved_file_brings_the_device_back()
{
    QFETCH(bool, crlf);
    QVERIFY(s.sim.reset() && s.sim.set_all(typical_device_settings));
    QVERIFY(read_device_again());
    const QStringList saved_state = page_state(s.view());

    const QString path = dir.filePath(crlf ? "crlf.txt" : "lf.txt");
    s.driver.clear_messages();
    s.driver.then(choose_file(path));
    QVERIFY(click_button(s.view().button("pushButton_Create_Settings_File")));
    QVERIFY(s.driver.wait_done());
    QCOMPARE(s.driver.messages(), QStringList{QStringLiteral("File saved: ") + path});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray written = file.readAll();
    file.close();
    QCOMPARE(written, typical_settings_file);
    if (crlf) {
        written.replace("\n", "\r\n");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(written);
        file.close();
    }

    // Every control changes.
    QVERIFY(s.sim.set_all(other_device));
    QVERIFY(read_device_again());
    const QStringList other_state = page_state(s.view());
    for (int i = 0; i < saved_state.size(); ++i)
        QVERIFY2(saved_state[i] != other_state[i], qPrintable(saved_state[i]));

    Commands stage_one, stage_two;
    qint64 gap_ms = 0;
    QStringList loaded_state;
    QVERIFY(load(path, true, &stage_one, &stage_two, &loaded_state, &gap_ms));
    QCOMPARE(stage_one, typical_stage_one);
    QCOMPARE(stage_two, typical_stage_two);
    // Stage two starts 2 s after stage one has ended.
    QVERIFY2(gap_ms >= 1950 && gap_ms < 3000, qPrintable(QString::number(gap_ms)));
    QCOMPARE(s.driver.messages(), QStringList{QStringLiteral("Settings file applied")});
    QCOMPARE(loaded_state, saved_state);
    QCOMPARE(page_state(s.view()), saved_state);

    // The device took every command: reading it back shows the saved state again, except
    // that the stored command names a slot as the lists show it, without its blanks.
    QVERIFY(read_device_again());
    QCOMPARE(page_state(s.view()), with_changes(saved_state, {"label2=120 080 SLOWMOVE"}));
}

void TestSettingsWire::broken_files_data()
{
    // file, sparse (content then grown), folder, fifo, missing, cancel
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Commands>("stage_one");
    QTest::addColumn<Commands>("stage_two");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("changes"); // of the page, against the state before
    QTest::addColumn<QString>("logged");

    const QString applied = applied_skipping();
    // FILE stands for the file's path.
    const QString not_regular =
        QStringLiteral("Could not read the settings file FILE: not a regular file");
    const QString no_settings = QStringLiteral("Not a settings file: FILE holds no setting lines");
    const QString too_large =
        QStringLiteral("Not a settings file: FILE is larger than 65536 bytes");
    const QByteArray typical = typical_settings_file;
    // The page before every row shows all four ports, the file three.
    const QStringList three_ports = {"ports=1", "grey=4"};

    QTest::newRow("complete file") << "file" << typical << typical_stage_one << typical_stage_two
                                   << QStringList{applied} << three_ports << QString();
    QByteArray crlf = typical;
    QTest::newRow("CR LF line ends")
        << "file" << crlf.replace("\n", "\r\n") << typical_stage_one << typical_stage_two
        << QStringList{applied} << three_ports << QString();
    QTest::newRow("Limit Ports //D2")
        << "file" << with_value(typical, "Limit Ports: ", "//D2") << typical_stage_one
        << replaced(typical_stage_two, "//D3", "//D2") << QStringList{applied}
        << QStringList{"ports=0", "grey=3,4"} << QString();
    QTest::newRow("channel 2 at row 3, column 1")
        << "file" << with_value(typical, "Coordinates channel 2: ", "3 1") << typical_stage_one
        << typical_stage_two << QStringList{applied}
        << (three_ports + QStringList{"grid=1@1,0 2@3,1 3@1,2 4@1,3"}) << QString();

    QTest::newRow("empty file") << "file" << QByteArray() << refresh_queries << Commands{}
                                << QStringList{no_settings} << QStringList{} << QString();
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char(i * 7 % 256);
    QTest::newRow("binary") << "file" << binary << refresh_queries << Commands{}
                            << QStringList{no_settings} << QStringList{} << QString();
    QTest::newRow("no labels") << "file" << QByteArray("Hello\nKM: 1\n") << refresh_queries
                               << Commands{} << QStringList{no_settings} << QStringList{}
                               << QString();
    QTest::newRow("100 MB") << "sparse" << QByteArray() << refresh_queries << Commands{}
                            << QStringList{too_large} << QStringList{} << QString();
    QTest::newRow("settings past the size limit")
        << "file" << typical + QByteArray(65537 - typical.size(), ' ') << refresh_queries
        << Commands{} << QStringList{too_large} << QStringList{} << QString();
    QTest::newRow("no such file")
        << "missing" << QByteArray() << refresh_queries << Commands{}
        << QStringList{"Could not read the settings file FILE: no such file"} << QStringList{}
        << QString();
    // Neither is opened: a pipe without a writer would block the open, a folder never ends.
    for (const char *kind : {"folder", "fifo"})
        QTest::addRow("%s", kind) << kind << QByteArray() << refresh_queries << Commands{}
                                  << QStringList{not_regular} << QStringList{} << QString();
    QTest::newRow("dialog cancelled") << "cancel" << QByteArray() << refresh_queries << Commands{}
                                      << QStringList{} << QStringList{} << QString();

    // Missing values are no commands: skipped, the controls stay as they are (only the shown
    // labels take their empty texts), nothing is sent.
    const QStringList all_commands = {"Buzzer",
                                      "Cursor Rolling",
                                      "Custom mouse movement setting 1",
                                      "Custom mouse movement setting 2",
                                      "Custom mouse movement setting 3",
                                      "Custom mouse movement setting 4",
                                      "Grid settings",
                                      "KM Control",
                                      "Limit Ports",
                                      "Mouse Mode",
                                      "Resolution channel 1",
                                      "Resolution channel 2",
                                      "Resolution channel 3",
                                      "Resolution channel 4",
                                      "USB Control"};
    // A label line is only shown: one that would take its slot's name away leaves the slot
    // as the device has it.
    QTest::newRow("labels without values")
        << "file" << all_labels_without_values() << Commands{} << Commands{}
        << QStringList{applied_skipping(all_commands)} << QStringList{}
        << "Settings file entry skipped: Grid settings: ";
    // An entry the file does not hold stays as the device has it: not sent, not skipped.
    QTest::newRow("only some lines")
        << "file" << QByteArray("KM Control: //c1\nLimit Ports: //D3\nBuzzer: //B1\n")
        << Commands{"//c1"} << Commands{"//D3", "//B1"} << QStringList{applied}
        << (three_ports + QStringList{"km=0"}) << QString();
    QTest::newRow("two lines and a mistyped one")
        << "file" << QByteArray("KM Control: //c2\nCursor Rolling //o0\n\nBuzzer: //B0\n")
        << Commands{"//c2"} << Commands{"//B0"} << QStringList{applied_skipping({}, 1)}
        << QStringList{"km=1", "buzzer=off"}
        << "Settings file line not recognised: Cursor Rolling //o0";
    // A custom label is any text the device sent: the label in it is not that entry.
    QTest::newRow("label inside an earlier line's value")
        << "file"
        << with_value(typical, "Data from mouse movement label 1: ", "x Buzzer: //B0")
               .replace("\nBuzzer: //B1\n", "\n")
        << typical_stage_one << replaced(typical_stage_two, "//B1", QByteArray())
        << QStringList{applied} << three_ports << QString();

    // Only the command itself: text after it makes another value, not that command.
    QByteArray trailing = with_value(typical, "KM Control: ", "//c2 then text");
    trailing = with_value(trailing, "Limit Ports: ", "//D2 ports");
    trailing = with_value(trailing, "Resolution channel 1: ", "//CE 1 4 4K wide");
    trailing = with_value(trailing, "Mouse Mode: ", "//km please");
    QTest::newRow("text after the command")
        << "file" << trailing
        << replaced(replaced(typical_stage_one, "//c3", QByteArray()), "//CE 1 11", QByteArray())
        << replaced(replaced(typical_stage_two, "//D3", QByteArray()), "//km", QByteArray())
        << QStringList{applied_skipping(
               {"KM Control", "Limit Ports", "Mouse Mode", "Resolution channel 1"})}
        << QStringList{} << "Settings file entry skipped: Mouse Mode: //km please";
    // A lone carriage return ends a line: what follows it is a line of its own.
    QTest::newRow("carriage return inside a line")
        << "file" << with_value(typical, "KM Control: ", "//c2\r//F")
        << replaced(typical_stage_one, "//c3", "//c2") << typical_stage_two
        << QStringList{applied_skipping({}, 1)} << (three_ports + QStringList{"km=1"})
        << "Settings file line not recognised: //F";

    // Another command in an entry's place never reaches the device.
    const Commands without_grid =
        replaced(typical_stage_two, "//FF01B05FF02B06FF03B07FF04B08", QByteArray());
    QTest::newRow("factory reset as the buzzer, limit not a number")
        << "file" << with_value(with_value(typical, "Buzzer: ", "//F"), "Limit Ports: ", "//Dx")
        << typical_stage_one
        << replaced(replaced(typical_stage_two, "//D3", QByteArray()), "//B1", QByteArray())
        << QStringList{applied_skipping({"Buzzer", "Limit Ports"})} << QStringList{}
        << "Settings file entry skipped: Buzzer: //F";
    QTest::newRow("soft reset as the mouse mode, factory reset as the grid")
        << "file"
        << with_value(with_value(typical, "Mouse Mode: ", "//R"), "Grid settings: ", "//F")
        << typical_stage_one << replaced(without_grid, "//km", QByteArray())
        << QStringList{applied_skipping({"Grid settings", "Mouse Mode"})} << three_ports
        << "Settings file entry skipped: Mouse Mode: //R";
    QTest::newRow("port count outside 2 to 4")
        << "file" << with_value(typical, "Limit Ports: ", "//D7") << typical_stage_one
        << replaced(typical_stage_two, "//D3", QByteArray())
        << QStringList{applied_skipping({"Limit Ports"})} << QStringList{}
        << "Settings file entry skipped: Limit Ports: //D7";
    QTest::newRow("coordinates outside the grid")
        << "file" << with_value(typical, "Coordinates channel 3: ", "4 0") << typical_stage_one
        << without_grid << QStringList{applied_skipping({"Grid settings"})} << three_ports
        << "Settings file entry skipped: Grid settings: //FF01B05FF02B06FF03B07FF04B08";
    QTest::newRow("coordinates not numbers")
        << "file" << with_value(typical, "Coordinates channel 1: ", "a b") << typical_stage_one
        << without_grid << QStringList{applied_skipping({"Grid settings"})} << three_ports
        << QString();
    QTest::newRow("two channels in one cell")
        << "file" << with_value(typical, "Coordinates channel 4: ", "1 0") << typical_stage_one
        << without_grid << QStringList{applied_skipping({"Grid settings"})} << three_ports
        << QString();
    QTest::newRow("channel the list does not have")
        << "file"
        << with_value(with_value(typical, "KM Control: ", "//c9"),
                      "Resolution channel 2: ", "//CE 2 14")
        << replaced(replaced(typical_stage_one, "//c3", QByteArray()), "//CE 2 1", QByteArray())
        << typical_stage_two
        << QStringList{applied_skipping({"KM Control", "Resolution channel 2"})} << three_ports
        << "Settings file entry skipped: KM Control: //c9";
    QTest::newRow("channel not a number")
        << "file" << with_value(typical, "USB Control: ", "//uX") << typical_stage_one
        << replaced(typical_stage_two, "//u2", QByteArray())
        << QStringList{applied_skipping({"USB Control"})} << three_ports
        << "Settings file entry skipped: USB Control: //uX";
    // The file's custom names replace the device's one by one: a slot it does not name, or
    // names with a value that is no command, keeps the device's name.
    QTest::newRow("custom setting too short")
        << "file" << with_value(typical, "Custom mouse movement setting 2: ", "//MM C2 5")
        << replaced(typical_stage_one, "//MM C2 120 080 SLOWMOVE", QByteArray())
        << typical_stage_two << QStringList{applied_skipping({"Custom mouse movement setting 2"})}
        << three_ports << "Settings file entry skipped: Custom mouse movement setting 2: //MM C2 5";
    // The label line still says FAST: the slot shows what its command set.
    QStringList renamed = three_ports + QStringList{"label3=200 200 QUICK"};
    for (int n = 1; n <= 4; ++n)
        renamed << QStringLiteral("items%1=SLOW|SLOWMOVE|QUICK|TURBO").arg(n);
    QTest::newRow("custom setting line missing")
        << "file"
        << without_line(
               with_value(typical, "Custom mouse movement setting 3: ", "//MM C3 200 200 QUICK"),
               "Custom mouse movement setting 4: ")
        << replaced(replaced(typical_stage_one, "//MM C3 200 200 FAST", "//MM C3 200 200 QUICK"),
                    "//MM C4 400 400 TURBO", QByteArray())
        << typical_stage_two << QStringList{applied} << renamed << QString();
    // A slot saved as the device reported it goes back with the device's own bytes.
    QStringList own_bytes =
        three_ports + QStringList{"label1=050 050 SL\x01W", "fields=050|050|SL\x01W"};
    for (int n = 1; n <= 4; ++n)
        own_bytes << QStringLiteral("items%1=SL\x01W|SLOWMOVE|FAST|TURBO").arg(n);
    QTest::newRow("slot name with a control byte")
        << "file"
        << with_value(
               with_value(typical, "Custom mouse movement setting 1: ", "//MM C1 050 050 SL\x01W"),
               "Data from mouse movement label 1: ", "050 050 SL\x01W")
        << replaced(typical_stage_one, "//MM C1 050 050 SLOW", "//MM C1 050 050 SL\x01W")
        << typical_stage_two << QStringList{applied} << own_bytes << QString();
}

void TestSettingsWire::broken_files()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(Commands, stage_one);
    QFETCH(Commands, stage_two);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, changes);
    QFETCH(QString, logged);

    // Before each row: the typical device with all four ports, read afresh.
    QVERIFY(s.sim.reset() && s.sim.set_all(typical_device_settings) &&
            s.sim.set_all({"port_limit 4"}));
    QVERIFY(read_device_again());
    const QStringList before = page_state(s.view());

    QString name = QString::fromLatin1(QTest::currentDataTag());
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    QString path = dir.filePath(name + QStringLiteral(".txt"));
    if (kind == QLatin1String("cancel")) {
        path.clear();
    } else if (kind == QLatin1String("folder")) {
        QDir().rmdir(path); // made once the dialog has taken the name
    } else if (kind == QLatin1String("fifo")) {
        QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        if (kind == QLatin1String("sparse"))
            QVERIFY(file.resize(100 * 1024 * 1024));
    }

    Commands sent_one, sent_two;
    QStringList state;
    const bool applies = !messages.isEmpty() && is_closing_message(messages.last());
    QVERIFY(load(path, applies, &sent_one, &sent_two, &state, nullptr,
                 kind == QLatin1String("folder")));
    QVERIFY2(QFileInfo(path).isDir() == (kind == QLatin1String("folder")), qPrintable(path));
    QCOMPARE(sent_one, stage_one);
    QCOMPARE(sent_two, stage_two);
    for (QString &message : messages)
        message.replace(QStringLiteral("FILE"), QDir::toNativeSeparators(path));
    QCOMPARE(s.driver.messages(), messages);
    // The closing message warns when it names skipped entries.
    if (!messages.isEmpty() && is_closing_message(messages.last()))
        QCOMPARE(s.driver.message_icons().last(),
                 int(messages.last() == applied_skipping() ? QMessageBox::Information
                                                           : QMessageBox::Warning));
    QCOMPARE(state, with_changes(before, changes));
    if (!logged.isEmpty())
        QVERIFY2(event_log_text().contains(logged), qPrintable(logged));
}

void TestSettingsWire::unwritable_folder_keeps_the_old_file()
{
    // Root writes anywhere, so the folder is made read-only with a mount of its own (this
    // test runs in a private mount namespace).
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString old_path = folder + QStringLiteral("/settings.txt");
    {
        QFile old(old_path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents\n");
    }
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"--bind", folder, folder}), 0);
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,bind,ro", folder}), 0);
    const auto unmount =
        qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {folder}); });

    for (const QString &path : {folder + QStringLiteral("/new.txt"), old_path}) {
        s.driver.clear_messages();
        s.driver.then(choose_file(path));
        if (path == old_path) // the dialog asks before replacing a file
            s.driver.then_message([](QWidget *w) {
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    box->button(QMessageBox::Yes)->click();
            });
        QVERIFY(click_button(s.view().button("pushButton_Create_Settings_File")));
        QVERIFY(s.driver.wait_done());
        QTRY_VERIFY(!s.driver.messages().isEmpty());
        const QString report = s.driver.messages().last();
        QVERIFY2(report.startsWith(QStringLiteral("Could not save the settings file ")),
                 qPrintable(report));
        QVERIFY(!s.driver.messages().contains(QStringLiteral("File saved")));
        QCOMPARE(s.driver.message_icons().last(), int(QMessageBox::Warning));
    }
    QVERIFY(!QFile::exists(folder + QStringLiteral("/new.txt")));
    QFile old(old_path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents\n"));
}

void TestSettingsWire::second_load_within_two_seconds_has_one_stage_two()
{
    QVERIFY(s.sim.reset() && s.sim.set_all(typical_device_settings));
    QVERIFY(read_device_again());
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    for (const QString &path : {first, second}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(path == first ? typical_settings_file
                                 : with_value(typical_settings_file, "Buzzer: ", "//B0"));
    }

    s.sim.clear();
    s.driver.clear_messages();
    s.driver.then(choose_file(first));
    QVERIFY(click_button(s.view().button("pushButton_Load_Settings_File")));
    QVERIFY(s.driver.wait_done());
    QVERIFY(QTest::qWaitFor([&] { return s.sim.commands().contains("//CE 4 10"); }, 3000));
    QTest::qWait(800);
    s.driver.then(choose_file(second));
    QElapsedTimer clock;
    QVERIFY(click_button(s.view().button("pushButton_Load_Settings_File")));
    clock.start();
    QVERIFY(s.driver.wait_done());
    // The second load's stage two, 2 s after its own stage one, and only that one.
    QVERIFY(QTest::qWaitFor([&] { return s.sim.commands().contains("//B0"); }, 4000));
    const qint64 gap_ms = clock.elapsed();
    QVERIFY2(gap_ms >= 1950, qPrintable(QString::number(gap_ms)));
    QTest::qWait(2500); // the first load's timer has fired by then
    Commands sent = settled_commands();
    QVERIFY(sent.removeAll("//BP") > 0); // the layout re-read, shown long since
    QCOMPARE(sent,
             typical_stage_one + typical_stage_one + replaced(typical_stage_two, "//B1", "//B0"));
    QCOMPARE(s.driver.messages(), QStringList{applied_skipping()});
    QVERIFY(event_log_text().contains(
        QStringLiteral("the second part of the previous load is dropped")));
}

void TestSettingsWire::stage_two_dropped_when_its_link_closed_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::newRow("Off") << false;
    QTest::newRow("Off, then On again (a new link)") << true;
}

void TestSettingsWire::stage_two_dropped_when_its_link_closed()
{
    QFETCH(bool, reopen);
    QVERIFY(s.sim.reset() && s.sim.set_all(typical_device_settings));
    QVERIFY(read_device_again());
    const QString path = dir.filePath(QStringLiteral("dropped.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(typical_settings_file);
    }
    s.sim.clear();
    s.driver.clear_messages();
    s.driver.then(choose_file(path));
    QVERIFY(click_button(s.view().button("pushButton_Load_Settings_File")));
    QVERIFY(s.driver.wait_done());
    QVERIFY(QTest::qWaitFor([&] { return s.sim.commands().contains("//CE 4 10"); }, 3000));
    QVERIFY(click_button(s.view().button("pushButton_OFF_Connection")));
    if (reopen) {
        QVERIFY(click_button(s.view().button("pushButton_ON_Connection")));
        QVERIFY(s.wait_until_live());
    }
    const QString dropped = QStringLiteral("Settings file not applied completely: the link to "
                                           "the device closed before the second part was sent");
    QTRY_VERIFY_WITH_TIMEOUT(s.driver.messages().contains(dropped), 4000);
    QCOMPARE(s.driver.messages(), QStringList{dropped});
    QCOMPARE(s.driver.message_icons(), QList<int>{int(QMessageBox::Warning)});
    QVERIFY(event_log_text().contains(dropped));
    for (const QByteArray &command : typical_stage_two)
        QVERIFY2(!s.sim.commands().contains(command), command.constData());
    if (!reopen) {
        QVERIFY(click_button(s.view().button("pushButton_ON_Connection")));
        QVERIFY(s.wait_until_live());
    }
}

void TestSettingsWire::slot_held_unset_loads_back_whole()
{
    // The device reports "000 000 SLOW" for slot 1, which the page's 1 to 500 would refuse.
    QVERIFY(s.sim.reset() && s.sim.set_all(typical_device_settings) &&
            s.sim.set_all({"slot 1 0 0 SLOW"}));
    QVERIFY(read_device_again());
    const QStringList saved_state = page_state(s.view());
    QVERIFY(saved_state.contains(QStringLiteral("label1=000 000 SLOW")));
    const QString path = dir.filePath(QStringLiteral("unset-slot.txt"));
    s.driver.clear_messages();
    s.driver.then(choose_file(path));
    QVERIFY(click_button(s.view().button("pushButton_Create_Settings_File")));
    QVERIFY(s.driver.wait_done());
    QTRY_COMPARE(s.driver.messages(), QStringList{QStringLiteral("File saved: ") + path});

    // The lists that use the custom names move on the device meanwhile.
    QVERIFY(s.sim.set_all({"resolution 1 2", "resolution 4 3"}));
    QVERIFY(read_device_again());
    Commands stage_one, stage_two;
    QStringList loaded_state;
    QVERIFY(load(path, true, &stage_one, &stage_two, &loaded_state));
    QCOMPARE(stage_one,
             replaced(typical_stage_one, "//MM C1 050 050 SLOW", "//MM C1 000 000 SLOW"));
    QCOMPARE(stage_two, typical_stage_two);
    QCOMPARE(s.driver.messages(), QStringList{applied_skipping()});
    QCOMPARE(loaded_state, saved_state);
}

void TestSettingsWire::saves_start_no_update_data()
{
    QTest::addColumn<bool>("network");
    QTest::newRow("serial") << false;
    QTest::newRow("network") << true;
}

void TestSettingsWire::saves_start_no_update()
{
    QFETCH(bool, network);
    QVERIFY(qEnvironmentVariable("KM_ISOLATED") == QLatin1String("1"));
    QVERIFY(s.sim.reset() && s.sim.ok("usr reset") && s.sim.set_all(typical_device_settings));
    std::unique_ptr<KM_Configuration_Tool_Quorin> network_window;
    KM_Configuration_Tool_Quorin *window = &s.window();
    if (network) {
        // A second window, through its wizard on the network method: the one module, its
        // login, Connect.
        s.driver
            .then_choose(QStringLiteral("radioButton_TCP_IP"),
                         QStringLiteral("pushButton_continue"))
            .then_click(QStringLiteral("pushButton_Continue")) // once the search has ended
            .then([](QWidget *w) {
                w->findChild<QLineEdit *>(QStringLiteral("lineEdit_username"))
                    ->setText(QStringLiteral("admin"));
                w->findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))
                    ->setText(QStringLiteral("admin"));
                ModalDriver::click(w, QStringLiteral("pushButton_ip_allocation"));
            })
            .then_click(QStringLiteral("pushButton_Connect"));
        network_window = std::make_unique<KM_Configuration_Tool_Quorin>();
        window = network_window.get();
        window->show();
        QVERIFY(s.driver.done());
        QVERIFY(WindowView(*window).label("label_current_Ip")->text().contains(module_address));
        QVERIFY(QTest::qWaitFor([&] { return shows_device(WindowView(*window), s.sim); }, 8000));
    } else {
        QVERIFY(read_device_again());
    }
    const WindowView view(*window);
    const QStringList lists = resolution_items(view);
    QCOMPARE(view.resolution_lists()[0]->count(), 13);

    s.sim.clear();
    for (int save = 1; save <= 2; ++save) {
        const QString path =
            dir.filePath(QStringLiteral("%1-%2.txt").arg(QTest::currentDataTag()).arg(save));
        s.driver.clear_messages();
        s.driver.then(choose_file(path));
        QVERIFY(click_button(view.button("pushButton_Create_Settings_File")));
        QVERIFY(s.driver.wait_done());
        QTRY_COMPARE(s.driver.messages(), QStringList{QStringLiteral("File saved: ") + path});
        QVERIFY(QTest::qWaitFor([&] { return s.sim.commands().count("//rl") == save; }, 3000));
        // Past the second a cycle waits for its replies.
        QTest::qWait(1500);
        QCOMPARE(resolution_items(view), lists);
    }
    QVERIFY(click_button(view.button("pushButton_Refresh")));
    QVERIFY(QTest::qWaitFor([&] { return s.sim.commands().contains("//BP"); }, 3000));
    QVERIFY(QTest::qWaitFor([&] { return shows_device(view, s.sim); }, 5000));
    QTest::qWait(1500); // a retry would have queried again by now
    QCOMPARE(resolution_items(view), lists);
    QCOMPARE(s.sim.commands(), (Commands{"//rl", "//rl", "//rl", "//??", "//BP"}));
    QVERIFY(s.driver.messages().size() == 1); // the second save's, nothing after it
}

QTEST_MAIN(TestSettingsWire)
#include "tst_settings_wire.moc"
