#include "window_input.h"

#include "fuzz_support.h"
#include "support/main_window_probe.h"

#include "app/topology_text.h"
#include "device/device_settings.h"
#include "device/reply_text.h"
#include "settingsfile/settings_text.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

#include <set>
#include <utility>
#include <vector>

namespace {

constexpr qint64 time_step_ms = 50;
constexpr qint64 settle_ms = 10000;

// One window for every input: building it costs far more than an input. Before each input it
// is put back into the state its construction left (without a link), so that an input runs the
// same way whatever ran before it.
class Window_fixture
{
public:
    Window_fixture()
    {
        // The constructor's connection wizard is closed at once: no link.
        window = new KM_Configuration_Tool_Quorin;
        at_fuzz_application_end([this] {
            delete window;
            window = nullptr;
        });
        settle_posted_events();
        VirtualTimeDispatcher::instance()->drop_timers();
        for (QComboBox *combo : window->findChildren<QComboBox *>())
            combos.emplace_back(combo, combo->currentIndex());
        for (QLabel *label : window->findChildren<QLabel *>())
            labels.emplace_back(label, label->text());
        for (QLineEdit *edit : window->findChildren<QLineEdit *>())
            edits.emplace_back(edit, edit->text());
    }

    MainWindowProbe probe() const { return MainWindowProbe(*window); }

    void reset()
    {
        VirtualTimeDispatcher::instance()->drop_timers();
        MainWindowProbe p = probe();
        p.status_reply_text().clear();
        p.settings_reply_text().clear();
        p.layout_reply_text().clear();
        p.reply_buffer().clear();
        p.value_buffer().clear();
        p.write_enabled() = true;
        p.controls_live() = false;
        p.refresh_enabled() = true;
        p.expect_status_reply() = false;
        p.expect_layout_reply() = false;
        p.expect_settings_reply() = false;
        p.layout_saved() = false;
        p.is_connected() = false;
        p.reply_consumed() = false;
        p.apply_retry_count() = 0;
        p.custom_submit_ready() = true;
        p.network_replies().clear();
        p.network_cycle_open() = false;
        for (auto &text : p.channel_topology_text())
            text.clear();
        while (p.resolution_combos().first()->count() > device_rules::fixed_resolution_items)
            for (QComboBox *list : p.resolution_combos())
                list->removeItem(device_rules::fixed_resolution_items);
        {
            // The port list must never change here: a change opens the selected port.
            std::vector<QSignalBlocker> blockers;
            for (auto &[combo, index] : combos) {
                blockers.emplace_back(combo);
                combo->setCurrentIndex(index);
            }
        }
        for (auto &[label, text] : labels)
            label->setText(text);
        for (std::string &slot : p.custom_slot_texts())
            slot.clear();
        p.buzzer_on() = false;
        for (auto &[edit, text] : edits)
            edit->setText(text);
        p.ui().textEdit_Main_Terminal->clear();
        p.show_disconnected_state();
        p.scanned_cells().clear();
        p.cell_change_count() = 0;
        using Cell = std::pair<int, int>;
        p.place_channels(Cell{0, 0}, Cell{0, 1}, Cell{0, 2}, Cell{0, 3});
        p.grid_busy() = false;
        p.settings_file().loaded = false;
        p.settings_file().text.clear();
        settle_posted_events();
    }

private:
    KM_Configuration_Tool_Quorin *window; // until the application ends
    std::vector<std::pair<QComboBox *, int>> combos;
    std::vector<std::pair<QLabel *, QString>> labels;
    std::vector<std::pair<QLineEdit *, QString>> edits;
};

// What any device text leaves behind: the lists set from a word or by the user on one of their
// items (a list set from a number the device sent may be on none: a number outside it selects
// nothing), the four resolution lists with the same items (the fixed ones and whole sets of
// four custom names), and the grid with the four channels, each in its own cell inside it and
// shown there.
void check_controls(const MainWindowProbe &p)
{
    for (const QComboBox *list :
         {p.ui().comboBox_Select_Display_Mode, p.ui().comboBox_Enable_or_Disable_Cursor_Roll,
          p.ui().comboBox_number_of_setting}) {
        if (list->currentIndex() < 0)
            __builtin_trap();
    }
    const QList<QComboBox *> &lists = p.resolution_combos();
    const QComboBox *first = lists.first();
    if (first->count() < device_rules::fixed_resolution_items ||
        (first->count() - device_rules::fixed_resolution_items) % 4 != 0)
        __builtin_trap();
    for (const QComboBox *list : lists) {
        if (list->count() != first->count())
            __builtin_trap();
        for (int i = 0; i < list->count(); ++i) {
            if (list->itemText(i) != first->itemText(i))
                __builtin_trap();
        }
    }

    std::set<std::pair<int, int>> positions;
    std::set<QString> channels;
    for (const LayoutCell &cell : p.layout_cells()) {
        const QTableWidgetItem *item = p.ui().tableWidget->item(cell.row, cell.column);
        if (!is_inside_grid({cell.row, cell.column}) || !item ||
            !item->text().startsWith(cell.text))
            __builtin_trap();
        positions.insert({cell.row, cell.column});
        channels.insert(cell.text);
    }
    if (p.layout_cells().size() != 4 || positions.size() != 4 || channels.size() != 4)
        __builtin_trap();
}

// The settings file the program writes for what the pages show reads back entry by entry.
void check_settings_file_round_trip(const MainWindowProbe &p)
{
    static const QString path = QDir::temp().filePath(
        QStringLiteral("km-fuzz-written-%1.txt").arg(QCoreApplication::applicationPid()));
    SettingsFile &file = p.settings_file();
    const auto entries = file.current_entries(p.window());
    file.save_path = path;
    QString reason;
    if (!file.write_settings(p.window(), &reason))
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(reason));
    file.load_path = path;
    if (!file.read_file())
        __builtin_trap();
    for (const auto &[label, value] : entries) {
        if (file.entry_value(label) != single_line(value))
            __builtin_trap();
    }
    file.text.clear();
}

} // namespace

void run_window_input(Window_prologue prologue, const std::uint8_t *data, std::size_t size)
{
    fuzz_application();
    static Window_fixture fixture;
    fixture.reset();
    VirtualTimeDispatcher &clock = *VirtualTimeDispatcher::instance();
    MainWindowProbe probe = fixture.probe();

    const bool network = prologue == Window_prologue::layout_saved_network;
    switch (prologue) {
    case Window_prologue::query_cycle:
        probe.refresh_UI();
        break;
    case Window_prologue::layout_saved:
        probe.receive_serial_piece(QStringLiteral("Saving horizontal dimension as "));
        break;
    case Window_prologue::layout_saved_network:
        probe.receive_datagram(QStringLiteral("KM\nSaving horizontal dimension as "));
        break;
    }

    for (const Fuzz_record &record : split_records(data, size)) {
        switch (record.control & 7) {
        case 1:
            probe.receive_datagram(piece_from_bytes(record.bytes));
            break;
        case 2:
            clock.advance((record.control >> 3) * time_step_ms);
            break;
        case 3:
            probe.on_pushButton_Refresh_clicked();
            break;
        default:
            if (network)
                probe.receive_datagram(piece_from_bytes(record.bytes));
            else
                probe.receive_serial_piece(piece_from_bytes(record.bytes));
            break;
        }
        settle_posted_events();
    }
    clock.advance(settle_ms);
    check_controls(probe);
    check_settings_file_round_trip(probe);
    // What the grid now holds goes back out as a topology command.
    probe.topology_command();
    clock.drop_timers();
    settle_posted_events();
}

void run_settings_file_input(const std::uint8_t *data, std::size_t size)
{
    fuzz_application();
    static Window_fixture fixture;
    static const QString path = QDir::temp().filePath(
        QStringLiteral("km-fuzz-settings-%1.txt").arg(QCoreApplication::applicationPid()));
    fixture.reset();
    VirtualTimeDispatcher &clock = *VirtualTimeDispatcher::instance();
    MainWindowProbe probe = fixture.probe();

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        qFatal("cannot write %s", qPrintable(path));
    file.close();

    probe.settings_file().path_without_dialog = path;
    QMetaObject::invokeMethod(&probe.window(), "on_pushButton_Load_Settings_File_clicked");
    clock.advance(settle_ms); // the second stage follows two seconds later
    probe.topology_command();
    clock.drop_timers();
    settle_posted_events();
}
