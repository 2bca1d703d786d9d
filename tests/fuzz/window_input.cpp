#include "window_input.h"

#include "fuzz_support.h"
#include "support/window_view.h"

#include "device/device_settings.h"
#include "device/reply_text.h"
#include "settingsfile/settings_document.h"

#include <QComboBox>

#include <set>
#include <string>

namespace {

constexpr qint64 time_step_ms = 50;
constexpr qint64 settle_ms = 10000;
constexpr qint64 reply_accumulation_ms = 1000;
constexpr qsizetype reply_buffer_limit = 1000;

// One window for every input: building it costs far more than an input. The constructor's
// connection wizard is closed at once: no link.
KM_Configuration_Tool_Quorin &fixture_window()
{
    static KM_Configuration_Tool_Quorin *window = [] {
        auto *w = new KM_Configuration_Tool_Quorin;
        at_fuzz_application_end([w] { delete w; });
        settle_posted_events();
        VirtualTimeDispatcher::instance()->drop_timers();
        return w;
    }();
    return *window;
}

// The rules every settings value the replies give obeys: channel numbers the lists know,
// the resolution items whole (the fixed ones and all four custom names or none), and a layout
// the grid can show.
void check_settings(const DeviceSettings &s)
{
    for (int channel : {s.km_control, s.usb_control}) {
        if (channel < 0 || channel > device_rules::channel_count)
            __builtin_trap();
    }
    if (s.port_limit != 0 && (s.port_limit < 2 || s.port_limit > 4))
        __builtin_trap();
    const int items = s.resolution_item_count();
    if (items != device_rules::fixed_resolution_items &&
        items != device_rules::all_resolution_items)
        __builtin_trap();
    if (int(s.resolution_items().size()) != items)
        __builtin_trap();
    for (int r : s.resolutions) {
        if (r < 0 || r > device_rules::all_resolution_items)
            __builtin_trap();
    }
    if (s.layout && !is_showable_layout(*s.layout))
        __builtin_trap();
}

// What the window shows of any settings: the four resolution lists with the same items, in
// whole sets of four custom names, and the grid with the four channels, each in a cell of its
// own.
void check_controls(const WindowView &view)
{
    const QList<QComboBox *> lists = view.resolution_lists();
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
    const std::optional<ChannelLayout> layout = view.grid_layout();
    if (!layout || !is_showable_layout(*layout))
        __builtin_trap();
}

// The settings file written for the settings reads back the same settings.
void check_settings_file_round_trip(const DeviceSettings &settings)
{
    const SettingsFileReading reading = read_settings_text(settings_file_text(settings));
    if (!reading.not_recognised.empty() || !settings_differences(reading, settings).empty())
        __builtin_trap();
}

// The reception of one link, as the device session takes it: serial pieces gathered into one
// text for a second after the first, datagrams gathered per cycle until all three replies are
// in or a second has passed; channel reports taken from what is held.
class Reception
{
public:
    explicit Reception(bool network) : network(network) {}

    void start_cycle()
    {
        cycle_open = true;
        serial_due = -1;
        network_due = network ? now + reply_accumulation_ms : -1;
        replies.clear();
        held.clear();
    }
    void receive(const QString &piece, bool as_datagram)
    {
        if (held.size() > reply_buffer_limit)
            held.clear();
        held += piece;
        const std::string text = held.toStdString();
        if (const auto reported = parse_channel_report(text, settings)) {
            take(reported->settings);
            if (!cycle_open)
                held.clear();
        }
        if (text.find("Saving horizontal dimension as") != std::string::npos) {
            layout_only = true;
            serial_due = now + reply_accumulation_ms;
        }
        if (!cycle_open)
            return;
        if (as_datagram) {
            replies.add(piece.toStdString());
            if (replies.complete())
                update(replies_in(replies.text()));
        } else if (serial_due < 0) {
            serial_due = now + reply_accumulation_ms;
        }
    }
    void advance(qint64 ms)
    {
        now += ms;
        if (serial_due >= 0 && now >= serial_due) {
            const std::string text = held.toStdString();
            serial_due = -1;
            if (layout_only) {
                layout_only = false;
                take(read_device_replies({{}, {}, text}, settings).settings);
            } else if (cycle_open) {
                update(replies_in(text));
            }
            held.clear();
        }
        if (network_due >= 0 && now >= network_due && cycle_open) {
            network_due = -1;
            update(replies_in(replies.text()));
        }
    }
    void expect_layout()
    {
        layout_only = true;
        serial_due = -1;
    }

    DeviceSettings settings;
    bool cycle_open = false;

private:
    void update(const DeviceReplies &texts)
    {
        cycle_open = false;
        network_due = -1;
        // What was read is kept, also when the rest could not be.
        take(read_device_replies(texts, settings).settings);
    }
    void take(const DeviceSettings &next)
    {
        check_settings(next);
        settings = next;
        // The window shows what its session reports.
        emit fixture_window().session().settings_changed(settings);
        settle_posted_events();
    }

    bool network;
    bool layout_only = false;
    qint64 now = 0;
    qint64 serial_due = -1;
    qint64 network_due = -1;
    QString held;
    NetworkReplies replies;
};

} // namespace

void run_window_input(Window_prologue prologue, const std::uint8_t *data, std::size_t size)
{
    fuzz_application();
    KM_Configuration_Tool_Quorin &window = fixture_window();
    VirtualTimeDispatcher::instance()->drop_timers();
    const bool network = prologue == Window_prologue::layout_saved_network;
    Reception reception(network);
    switch (prologue) {
    case Window_prologue::query_cycle:
        reception.start_cycle();
        break;
    case Window_prologue::layout_saved:
        reception.receive(QStringLiteral("Saving horizontal dimension as "), false);
        break;
    case Window_prologue::layout_saved_network:
        reception.receive(QStringLiteral("KM\nSaving horizontal dimension as "), true);
        break;
    }

    for (const Fuzz_record &record : split_records(data, size)) {
        switch (record.control & 7) {
        case 1:
            reception.receive(piece_from_bytes(record.bytes), true);
            break;
        case 2:
            reception.advance((record.control >> 3) * time_step_ms);
            break;
        case 3:
            reception.start_cycle();
            break;
        default:
            reception.receive(piece_from_bytes(record.bytes), network);
            break;
        }
    }
    reception.advance(settle_ms);
    check_settings(reception.settings);
    check_controls(WindowView(window));
    check_settings_file_round_trip(reception.settings);
    // What the settings now hold goes back out as a topology command, once a layout is known.
    if (reception.settings.layout_command().size() != (reception.settings.layout ? 2 + 4 * 7 : 0))
        __builtin_trap();
    VirtualTimeDispatcher::instance()->drop_timers();
    settle_posted_events();
}

void run_settings_file_input(const std::uint8_t *data, std::size_t size)
{
    fuzz_application();
    KM_Configuration_Tool_Quorin &window = fixture_window();
    VirtualTimeDispatcher &clock = *VirtualTimeDispatcher::instance();
    clock.drop_timers();

    const SettingsFileReading reading =
        read_settings_text(std::string(reinterpret_cast<const char *>(data), size));
    // Each entry skipped once, in entry order (the session inserts its own skips in that
    // order), and none of them has a value to send.
    const std::vector<SettingsEntry> &skipped = reading.skipped;
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        if ((i > 0 && !(skipped[i - 1] < skipped[i])) || reading.value(skipped[i]))
            __builtin_trap();
    }
    // What the file sets is what the window shows and what a file written for it holds.
    emit window.session().settings_changed(reading.settings);
    settle_posted_events();
    check_controls(WindowView(window));
    check_settings_file_round_trip(reading.settings);

    // Both stages through a session of its own, without a link: nothing may be sent and
    // nothing may be left due.
    DeviceSession session;
    session.apply_settings_file(reading);
    clock.advance(settle_ms); // the second stage follows two seconds later
    if (session.apply_state() == DeviceSession::Apply::stage_two_due)
        __builtin_trap();
    clock.drop_timers();
    settle_posted_events();
}
