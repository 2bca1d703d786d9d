#include "session/device_session.h"

#include "device/device_commands.h"
#include "link/device_link.h"
#include "link/port_failure.h"
#include "link/queued_timer.h"
#include "log/event_log.h"
#include "settingsfile/settings_text.h"

#include <QDir>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr int apply_retry_limit = 5;
constexpr int second_stage_delay_ms = 2000;
constexpr int custom_setting_refresh_ms = 800;
constexpr int network_reset_refresh_ms = 1350;
constexpr int serial_reset_refresh_ms = 2500;
// How long the first queries on a newly opened port may go unanswered before it is noted.
constexpr int first_answer_wait_ms = 3000;
constexpr int answer_wait_ms = DeviceSession::connection_check_ms;

bool contains(const std::string &text, const char *key)
{
    return text.find(key) != std::string::npos;
}

} // namespace

DeviceSession::DeviceSession(QObject *parent) : QObject(parent)
{
    connect(&gathering, &ReplyGathering::gathered, this, &DeviceSession::on_reply_gathered);
}

DeviceSession::~DeviceSession()
{
    drop_link();
}

void DeviceSession::drop_link()
{
    if (!link)
        return;
    link->disconnect(this);
    link->close();
    // Never deleted inside one of its own signals: a box opened from one runs a loop of its
    // own, which would carry out a deleteLater() at once.
    if (link_handling > 0)
        dropped_links.push_back(link);
    else
        link->deleteLater();
    link = nullptr;
}

DeviceSession::LinkHandling::LinkHandling(DeviceSession &session) : session(session)
{
    ++session.link_handling;
}

DeviceSession::LinkHandling::~LinkHandling()
{
    if (--session.link_handling > 0)
        return;
    // Back in the loop that delivered the signal: the links dropped meanwhile go from there.
    for (const QPointer<DeviceLink> &dropped : std::exchange(session.dropped_links, {})) {
        if (dropped)
            dropped->deleteLater();
    }
}

void DeviceSession::attach(DeviceLink *next)
{
    drop_link();
    link = next;
    ++link_number;
    // A check armed after ON belongs to the link that ON opened.
    ++connection_check_number;
    recognised = false;
    gathering.restart();
    connect(next, &DeviceLink::received, this, &DeviceSession::on_link_received);
    connect(next, &DeviceLink::failed, this, &DeviceSession::on_link_failed);
}

bool DeviceSession::open_serial(const QString &port_name)
{
    link_method = Method::serial;
    drop_link(); // the port closes before it opens again
    set_answering(false);
    auto *serial = new SerialDeviceLink(this);
    QString problem;
    if (!serial->open(port_name, &problem, &port_error)) {
        delete serial;
        write_log_line(problem.toStdString());
        set_port_problem(problem);
        emit failure(Failure::port_not_opened, problem);
        return false;
    }
    port_error.clear();
    set_port_problem({});
    attach(serial);
    const quint64 number = link_number;
    QTimer::singleShot(first_answer_wait_ms, this, [this, number, port_name] {
        if (number != link_number || !link_open() || answering)
            return;
        const QString notice = no_answer_line(port_name);
        write_log_line(notice.toStdString());
        set_port_problem(notice);
        emit received(notice + QLatin1Char('\n'));
        emit port_silent(notice);
    });
    return true;
}

bool DeviceSession::open_network(const QString &module_address)
{
    USR_module_record known;
    known.address = module_address;
    return open_network(known);
}

bool DeviceSession::open_network(const USR_module_record &record)
{
    link_method = Method::network;
    usr_module = record;
    drop_link();
    set_answering(false);
    auto *udp = new UdpDeviceLink(this);
    if (!udp->open(record.address)) {
        delete udp;
        emit failure(Failure::no_connection, QStringLiteral("No connection"));
        return false;
    }
    attach(udp);
    return true;
}

void DeviceSession::set_module(const USR_module_record &record)
{
    usr_module = record;
}

void DeviceSession::arm_connection_check()
{
    const qint32 number = ++connection_check_number;
    answered_since_check = false;
    // Precise: a coarse timer may fire up to 5 % early.
    QTimer::singleShot(answer_wait_ms, Qt::PreciseTimer, this, [this, number] {
        if (number == connection_check_number && !answered_since_check)
            emit failure(Failure::no_answer,
                         QStringLiteral("Check if the device is on the same network as the PC"));
    });
}

void DeviceSession::close()
{
    // A serial port closed on purpose has no problem to tell any more.
    if (!network())
        set_port_problem({});
    const bool was_open = link_open();
    drop_link();
    link_closed(was_open);
}

void DeviceSession::ports_listed(const QStringList &names)
{
    if (!link_open() || network() || names.contains(where()))
        return;
    const QString problem =
        port_failure_line(where(), QStringLiteral("the port is no longer there"));
    lose_link(problem);
}

void DeviceSession::set_answering(bool now)
{
    if (answering == now)
        return;
    answering = now;
    emit connection_changed(now);
}

void DeviceSession::set_port_problem(const QString &problem)
{
    if (problem == port_problem_text)
        return;
    port_problem_text = problem;
    emit port_problem_changed(problem);
}

bool DeviceSession::link_open() const
{
    return link && link->is_open();
}

bool DeviceSession::network() const
{
    return link && link->is_network();
}

QString DeviceSession::where() const
{
    return link ? link->where() : QString();
}

void DeviceSession::on_link_failed(const QString &reason)
{
    const LinkHandling handling(*this);
    lose_link(reason);
}

void DeviceSession::lose_link(const QString &reason)
{
    write_log_line(reason.toStdString());
    drop_link();
    set_port_problem(reason);
    emit failure(Failure::link_lost, reason);
    link_closed(true);
}

void DeviceSession::link_closed(bool was_open)
{
    recognised = false;
    const bool was_answering = std::exchange(answering, false);
    if (was_open || was_answering)
        emit connection_changed(false);
}

void DeviceSession::on_link_received(const QByteArray &bytes)
{
    const LinkHandling handling(*this);
    const QString piece = piece_from_bytes(bytes);
    if (network())
        receive_datagram(piece);
    else
        receive_serial_piece(piece);
}

// Sending

void DeviceSession::write_bytes(const std::string &command)
{
    if (link)
        link->write(QByteArray::fromStdString(command + '\r'));
}

void DeviceSession::send_command(const std::string &command)
{
    if (!link_open())
        return;
    write_bytes(command);
}

void DeviceSession::flush(int ms)
{
    if (link)
        link->flush(ms);
}

void DeviceSession::send_queries()
{
    send_command("//rl");
    send_command("//??");
    send_command("//BP");
}

void DeviceSession::refresh()
{
    gathering.clear();
    // Until its replies come, what the network link receives is not shown.
    recognised = false;
    emit refresh_started();
    gathering.await_cycle();
    send_queries();
}

void DeviceSession::query_settings()
{
    gathering.await_settings();
    send_command("//rl");
}

void DeviceSession::send_setting(const std::string &command)
{
    // A value the lists do not offer has no command.
    if (!command.empty())
        send_command(command);
}

void DeviceSession::set_km_control(int channel)
{
    device_settings.km_control = channel;
    send_setting(device_settings.km_control_command());
}

void DeviceSession::set_usb_control(int channel)
{
    device_settings.usb_control = channel;
    send_setting(device_settings.usb_control_command());
}

void DeviceSession::set_port_limit(int ports)
{
    device_settings.port_limit = ports;
    send_setting(device_settings.port_limit_command());
}

void DeviceSession::set_relative_mouse(bool relative)
{
    device_settings.relative_mouse = toggle_of(relative);
    send_setting(device_settings.mouse_mode_command());
}

void DeviceSession::set_cursor_rolling(bool enabled)
{
    device_settings.cursor_rolling = toggle_of(enabled);
    send_setting(device_settings.cursor_rolling_command());
}

void DeviceSession::set_buzzer(bool on)
{
    device_settings.buzzer = toggle_of(on);
    send_setting(device_settings.buzzer_command());
}

void DeviceSession::set_resolution(int channel, int item_number)
{
    device_settings.resolutions.at(std::size_t(channel - 1)) = item_number;
    send_setting(device_settings.resolution_command(channel));
}

bool DeviceSession::submit_custom_slot(int n, const QString &x, const QString &y,
                                       const QString &name)
{
    const QString problem = custom_setting_problem(device_settings, n - 1, name, x, y);
    if (!problem.isEmpty()) {
        emit message(Severity::warning, problem);
        return false;
    }
    // One submit at a time: the next waits for the update that reads this one back.
    if (custom_submit_held)
        return false;
    send_command(custom_movement_command(n, x.toStdString(), y.toStdString(), name.toStdString()));
    custom_submit_held = true;
    QTimer::singleShot(custom_setting_refresh_ms, this, &DeviceSession::refresh);
    return true;
}

bool DeviceSession::submit_layout(const ChannelLayout &layout)
{
    if (!is_connected_layout(layout)) {
        emit message(Severity::warning, QStringLiteral("Failed to update, connect all displays"));
        return false;
    }
    emit message(Severity::information, QStringLiteral("Display topology has been updated"));
    // Every port is switched on while the layout is stored, so that each channel's position
    // is taken; the setting comes back afterwards. A limit never read is left alone: there is
    // nothing to bring back.
    const std::string ports = device_settings.port_limit_command();
    const bool all_ports = ports.empty() || device_settings.port_limit == 4;
    if (!all_ports)
        send_command("//D4");
    device_settings.layout = layout;
    write_bytes(device_settings.layout_command());
    if (!all_ports)
        send_command(ports);
    return true;
}

void DeviceSession::factory_reset()
{
    send_command("//F");
    // The device needs a while to come back from the reset.
    if (link)
        QTimer::singleShot(network() ? network_reset_refresh_ms : serial_reset_refresh_ms, this,
                           &DeviceSession::refresh);
}

void DeviceSession::soft_reset()
{
    send_command("//R");
}

// Reception

bool DeviceSession::detect_connection(const std::string &text)
{
    if (recognised)
        return true;
    if (!contains(text, "//RL") && !contains(text, "KM"))
        return false;
    recognised = true;
    answered_since_check = true;
    emit answered();
    set_answering(true);
    return true;
}

bool DeviceSession::check_layout_saved(const std::string &text)
{
    if (!contains(text, "Saving horizontal dimension as"))
        return false;
    gathering.await_layout();
    send_command("//BP");
    return true;
}

bool DeviceSession::take_channel_report(const std::string &text)
{
    const std::optional<ChannelReport> report = parse_channel_report(text, device_settings);
    if (!report)
        return false;
    log_complaints(report->complaints);
    take_settings(report->settings);
    return true;
}

void DeviceSession::receive_serial_piece(const QString &piece)
{
    detect_connection(piece.toStdString());
    gathering.add_piece(piece);
    const std::string text = gathering.serial_text().toStdString();
    // The device's own reports are read from all that came since the text was last emptied.
    const bool report = !check_layout_saved(text) && take_channel_report(text);
    emit received(piece);
    gathering.piece_handled(report);
}

void DeviceSession::receive_datagram(const QString &piece)
{
    const std::string text = piece.toStdString();
    // Until the device is recognised, what arrives is not shown.
    if (detect_connection(text))
        emit received(piece);
    gathering.add_datagram(text);
    check_layout_saved(text);
    take_channel_report(text);
}

void DeviceSession::log_complaints(const std::vector<std::string> &complaints)
{
    for (const std::string &complaint : complaints)
        write_log_line(complaint);
}

void DeviceSession::take_reading(const RepliesReading &reading)
{
    log_complaints(reading.complaints);
    take_settings(reading.settings);
}

void DeviceSession::take_settings(const DeviceSettings &next)
{
    if (next == device_settings)
        return;
    device_settings = next;
    emit settings_changed(device_settings);
}

void DeviceSession::on_reply_gathered(ReplyGathering::Reply reply, const std::string &text)
{
    // A reply that cannot be read whole leaves what it does not give as it was; only a
    // cycle's replies are asked again.
    DeviceReplies replies;
    switch (reply) {
    case ReplyGathering::Reply::settings:
        replies.settings = text;
        take_reading(read_device_replies(replies, device_settings));
        break;
    case ReplyGathering::Reply::layout:
        replies.layout = text;
        take_reading(read_device_replies(replies, device_settings));
        break;
    case ReplyGathering::Reply::cycle:
        apply_cycle_replies(replies_in(text));
        break;
    }
}

namespace {

// The keys as a person reads them: "Channels resolution, C2".
std::string key_names(const std::vector<std::string> &keys)
{
    std::string names;
    for (std::string key : keys) {
        while (!key.empty() && (key.back() == ' ' || key.back() == ':' || key.back() == '\t'))
            key.pop_back();
        names += (names.empty() ? "" : ", ") + key;
    }
    return names;
}

} // namespace

void DeviceSession::apply_cycle_replies(const DeviceReplies &replies)
{
    const RepliesReading reading = read_device_replies(replies, device_settings);
    // What was read is kept, also when something else could not be.
    take_reading(reading);
    if (!reading.whole()) {
        if (apply_retry_count < apply_retry_limit) {
            ++apply_retry_count;
            refresh();
            return;
        }
        apply_retry_count = 0;
        custom_submit_held = false;
        write_log_line("The device's replies did not give: " + key_names(reading.unread));
        emit message(Severity::failure, QStringLiteral("Setting data from XNT error"));
        emit update_finished(false);
        return;
    }
    apply_retry_count = 0;
    custom_submit_held = false;
    emit update_finished(true);
}

// The settings file

void DeviceSession::apply_settings_file(const SettingsFileReading &file)
{
    if (apply_outcome == Apply::stage_two_due)
        write_log_line("Settings file: the second part of the previous load is dropped, a new "
                       "load has started");
    const int load = ++load_number;
    loaded_file = file;
    stage_link = link_open() ? link_number : 0;
    for (const std::string &line : loaded_file.not_recognised)
        write_log_line("Settings file line not recognised: " + line);
    apply_outcome = Apply::stage_two_due;
    send_file_entries(LoadStage::one);
    emit stage_one_sent();
    // Precise, as a coarse toolkit timer may fire up to 5 % early; queued, as a run over
    // thousands of devices keeps one of these per device.
    queued_single_shot(second_stage_delay_ms, this, [this, load] {
        if (load == load_number)
            load_second_part_of_settings();
    });
}

void DeviceSession::send_file_entries(LoadStage stage)
{
    const auto &skipped = loaded_file.skipped;
    DeviceSettings next = device_settings;
    for (const SettingsEntryRow &row : settings_entries) {
        if (row.stage != stage)
            continue;
        const std::optional<std::string> &value = loaded_file.value(row.entry);
        // The device as told so far: a custom resolution needs the custom items, with the
        // names the file's earlier entries gave.
        if (value && !entry_fits_device(row, *value, next))
            skip_entry(loaded_file, row.entry);
        if (std::find(skipped.begin(), skipped.end(), row.entry) != skipped.end())
            write_log_line("Settings file entry skipped: " + std::string(row.label) +
                           entry_value_in(loaded_file.text, row.label));
        else if (value && row.sent)
            send_command(*value);
        // The settings hold what the device was told.
        next = settings_with_entries(next, loaded_file, {row.entry});
    }
    if (next != device_settings) {
        device_settings = next;
        emit settings_changed(device_settings);
    }
}

void DeviceSession::load_second_part_of_settings()
{
    if (apply_outcome != Apply::stage_two_due)
        return;
    const quint64 current = link_open() ? link_number : 0;
    if (current != stage_link) {
        // The entries were meant for the device of the link that stage one used.
        apply_outcome = Apply::dropped;
        const QString text =
            QStringLiteral("Settings file not applied completely: the link to the device "
                           "closed before the second part was sent");
        write_log_line(text.toStdString());
        emit message(Severity::failure, text);
        emit failure(Failure::stage_two_dropped, text);
        return;
    }
    send_file_entries(LoadStage::two);
    apply_outcome = Apply::applied;
    const auto &skipped = loaded_file.skipped;
    std::vector<std::string> names;
    for (const SettingsEntry entry : skipped)
        names.push_back(settings_entry_name(entry));
    const std::string log_path =
        QDir::toNativeSeparators(QString::fromStdString(log_file_path())).toStdString();
    const std::size_t unrecognised = loaded_file.not_recognised.size();
    emit message(skipped.empty() && unrecognised == 0 ? Severity::information : Severity::warning,
                 QString::fromStdString(load_summary(names, unrecognised, log_path)));
    emit stage_two_sent(skipped);
}
