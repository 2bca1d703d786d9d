#include "session/device_session.h"

#include "device/event_log.h"
#include "device/mouse_text.h"
#include "link/device_link.h"
#include "link/port_failure.h"
#include "link/queued_timer.h"
#include "settingsfile/settings_text.h"

#include <QDir>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The receive buffer is emptied before an append once it holds more than this.
constexpr qsizetype reply_buffer_limit = 1000;
constexpr int reply_accumulation_ms = 1000;
constexpr int network_reply_wait_ms = 1000;
constexpr int apply_retry_limit = 5;
constexpr int second_stage_delay_ms = 2000;
constexpr int custom_setting_refresh_ms = 800;
constexpr int network_reset_refresh_ms = 1350;
constexpr int serial_reset_refresh_ms = 2500;
// How long the first queries on a newly opened port may go unanswered before it is noted.
constexpr int first_answer_wait_ms = 3000;
constexpr int answer_wait_ms = 7000;

bool contains(const std::string &text, const char *key)
{
    return text.find(key) != std::string::npos;
}

} // namespace

DeviceSession::DeviceSession(QObject *parent) : QObject(parent) {}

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
    is_connected = false;
    reply_buffer.clear();
    connect(next, &DeviceLink::received, this, &DeviceSession::on_link_received);
    connect(next, &DeviceLink::failed, this, &DeviceSession::on_link_failed);
}

bool DeviceSession::open_serial(const QString &port_name)
{
    drop_link(); // the port closes before it opens again
    auto *serial = new SerialDeviceLink(this);
    QString problem;
    if (!serial->open(port_name, &problem, &port_error)) {
        delete serial;
        write_log_line(problem.toStdString());
        emit failure(Failure::port_not_opened, problem);
        return false;
    }
    port_error.clear();
    attach(serial);
    const quint64 number = link_number;
    QTimer::singleShot(first_answer_wait_ms, this, [this, number, port_name] {
        if (number != link_number || !link_open() || is_connected)
            return;
        const QString notice = no_answer_line(port_name);
        write_log_line(notice.toStdString());
        emit received(notice + QLatin1Char('\n'));
        emit port_silent(notice);
    });
    return true;
}

bool DeviceSession::open_network(const QString &module_address)
{
    drop_link();
    auto *udp = new UdpDeviceLink(this);
    if (!udp->open(module_address)) {
        delete udp;
        emit failure(Failure::no_connection, QStringLiteral("No connection"));
        return false;
    }
    attach(udp);
    return true;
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
    const bool was_open = link_open();
    drop_link();
    is_connected = false;
    if (was_open)
        emit connection_changed(false);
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
    write_log_line(reason.toStdString());
    drop_link();
    is_connected = false;
    emit failure(Failure::link_lost, reason);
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
    if (!link_open() || !write_enabled)
        return;
    write_bytes(command);
}

void DeviceSession::flush(int ms)
{
    if (link)
        link->flush(ms);
}

void DeviceSession::send_initial_command()
{
    // Replies gathered so far over the network belong to the queries before these.
    network_cycle_open = false;
    expect_settings_reply = true;
    lone_settings_query = false;
    send_command("//rl");
}

void DeviceSession::send_status_query()
{
    expect_status_reply = true;
    send_command("//??");
}

void DeviceSession::send_layout_query()
{
    expect_layout_reply = true;
    send_command("//BP");
}

void DeviceSession::send_start_queries()
{
    send_initial_command();
    send_status_query();
    send_layout_query();
}

void DeviceSession::refresh()
{
    reply_buffer.clear();
    is_connected = false;
    emit refresh_started();
    send_start_queries();
}

void DeviceSession::query_settings()
{
    const bool in_cycle = expect_status_reply || expect_layout_reply;
    send_initial_command();
    lone_settings_query = !in_cycle;
    if (lone_settings_query)
        reply_buffer.clear();
}

void DeviceSession::set_km_control(int channel)
{
    device_settings.km_control = channel;
    send_command(device_settings.km_control_command());
}

void DeviceSession::set_usb_control(int channel)
{
    device_settings.usb_control = channel;
    send_command(device_settings.usb_control_command());
}

void DeviceSession::set_port_limit(int ports)
{
    device_settings.port_limit = ports;
    send_command(device_settings.port_limit_command());
}

void DeviceSession::set_relative_mouse(bool relative)
{
    device_settings.relative_mouse = relative;
    send_command(device_settings.mouse_mode_command());
}

void DeviceSession::set_cursor_rolling(bool enabled)
{
    device_settings.cursor_rolling = enabled;
    send_command(device_settings.cursor_rolling_command());
}

void DeviceSession::set_buzzer(bool on)
{
    device_settings.buzzer = on;
    send_command(device_settings.buzzer_command());
}

void DeviceSession::set_resolution(int channel, int item_number)
{
    device_settings.resolutions.at(std::size_t(channel - 1)) = item_number;
    send_command(device_settings.resolution_command(channel));
}

bool DeviceSession::submit_custom_slot(int n, const QString &x, const QString &y,
                                       const QString &name)
{
    const QString problem = custom_setting_problem(device_settings, n - 1, name, x, y);
    if (!problem.isEmpty()) {
        emit message(Severity::warning, problem);
        return false;
    }
    send_command(custom_movement_command(n, x.toStdString(), y.toStdString(), name.toStdString()));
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
    // is taken; the setting comes back afterwards.
    const int ports = device_settings.port_limit;
    if (ports != 4)
        send_command("//D4");
    device_settings.layout = layout;
    write_bytes(device_settings.layout_command());
    if (ports != 4)
        send_command(device_settings.port_limit_command());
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
    if (is_connected)
        return true;
    if (!contains(text, "//RL") && !contains(text, "KM"))
        return false;
    is_connected = true;
    answered_since_check = true;
    settings_reply_text = text;
    emit connection_changed(true);
    return true;
}

void DeviceSession::check_layout_saved(const std::string &text)
{
    if (!contains(text, "Saving horizontal dimension as"))
        return;
    layout_saved = true;
    reply_buffer.clear();
    send_layout_query();
}

void DeviceSession::take_channel_report(const std::string &text)
{
    if (std::optional<DeviceSettings> next = parse_channel_report(text, device_settings)) {
        reply_consumed = true;
        if (*next != device_settings) {
            device_settings = *next;
            emit settings_changed(device_settings);
        }
    }
}

void DeviceSession::receive_serial_piece(const QString &piece)
{
    detect_connection(piece.toStdString());

    if (reply_buffer.size() > reply_buffer_limit)
        reply_buffer.clear();
    reply_buffer += piece;
    const std::string buffer_text = reply_buffer.toStdString();
    check_layout_saved(buffer_text);
    if (!reply_buffer.isEmpty())
        take_channel_report(buffer_text);

    emit received(piece);

    // A reply has no end marker: everything that follows within a second belongs to it.
    if (expect_status_reply) {
        expect_status_reply = false;
        const quint64 number = link_number;
        QTimer::singleShot(reply_accumulation_ms, this, [this, number] {
            if (number == link_number)
                get_data_from_XNT_by_serial_port();
        });
    } else if (lone_settings_query) {
        lone_settings_query = false;
        const quint64 number = link_number;
        QTimer::singleShot(reply_accumulation_ms, this, [this, number] {
            if (number == link_number)
                take_settings_reply_alone(reply_buffer.toStdString());
        });
    }
    if (layout_saved) {
        layout_saved = false;
        reply_consumed = false;
        QTimer::singleShot(reply_accumulation_ms, this,
                           &DeviceSession::set_current_layout_from_buff);
    }
    if (!expect_settings_reply && reply_consumed) {
        reply_buffer.clear();
        reply_consumed = false;
    }
}

void DeviceSession::get_data_from_XNT_by_serial_port()
{
    // The three replies came back to back; each text is cut from the same accumulation.
    const std::string text(reply_buffer.toUtf8().constData());
    status_reply_text = text;
    expect_status_reply = false;
    settings_reply_text = text;
    const std::string layout = value_after_key("//FF", text);
    layout_reply_text = layout.empty() ? "0" : layout;
    expect_layout_reply = false;
    // Cleared before the update: a failed update queries again, and that cycle needs its own.
    expect_settings_reply = false;
    if (reply_consumed) {
        reply_buffer.clear();
        reply_consumed = false;
    }
    apply_device_replies();
}

void DeviceSession::set_current_layout_from_buff()
{
    layout_reply_text = reply_buffer.toStdString();
    expect_layout_reply = false;
    // A reply that cannot be read leaves the layout as it was; the next query tries again.
    DeviceReplies replies;
    replies.layout = layout_reply_text;
    const std::optional<DeviceSettings> next = parse_device_replies(replies, device_settings);
    if (next && *next != device_settings) {
        device_settings = *next;
        emit settings_changed(device_settings);
    }
}

void DeviceSession::take_settings_reply_alone(const std::string &text)
{
    expect_settings_reply = false;
    settings_reply_text = text;
    DeviceReplies replies;
    replies.settings = text;
    const std::optional<DeviceSettings> next = parse_device_replies(replies, device_settings);
    if (next && *next != device_settings) {
        device_settings = *next;
        emit settings_changed(device_settings);
    }
}

void DeviceSession::receive_datagram(const QString &piece)
{
    const std::string text = piece.toStdString();
    // Until the device is recognised, what arrives is not shown.
    if (detect_connection(text))
        emit received(piece);

    if (expect_layout_reply && layout_saved) {
        // Only "//BP" was sent, after a topology change: this is its reply.
        expect_layout_reply = false;
        layout_saved = false;
        layout_reply_text = text;
        DeviceReplies replies;
        replies.layout = text;
        if (const auto next = parse_device_replies(replies, device_settings)) {
            if (*next != device_settings) {
                device_settings = *next;
                emit settings_changed(device_settings);
            }
        }
    } else if (lone_settings_query) {
        NetworkReplies one;
        one.add(text);
        if (one.has_settings()) {
            lone_settings_query = false;
            take_settings_reply_alone(text);
        }
    } else if (expect_settings_reply || expect_status_reply || expect_layout_reply) {
        gather_network_reply(text);
    }

    check_layout_saved(text);
    take_channel_report(text);
}

void DeviceSession::gather_network_reply(const std::string &text)
{
    if (!network_cycle_open) {
        network_cycle_open = true;
        network_replies.clear();
        // A reply that never comes must not hold the update back for ever.
        const int cycle = ++network_cycle_number;
        // Queued: a run over thousands of devices keeps one of these per device.
        queued_single_shot(network_reply_wait_ms, this, [this, cycle] {
            if (network_cycle_open && cycle == network_cycle_number)
                apply_network_replies();
        });
    }
    network_replies.add(text);
    if (network_replies.complete())
        apply_network_replies();
}

void DeviceSession::apply_network_replies()
{
    network_cycle_open = false;
    status_reply_text = network_replies.status_text();
    settings_reply_text = network_replies.settings_text();
    layout_reply_text = network_replies.layout_text();
    network_replies.clear();
    expect_settings_reply = false;
    expect_status_reply = false;
    expect_layout_reply = false;
    apply_device_replies();
}

void DeviceSession::apply_device_replies()
{
    const std::optional<DeviceSettings> next = parse_device_replies(
        {settings_reply_text, status_reply_text, layout_reply_text}, device_settings);
    if (!next) {
        if (apply_retry_count < apply_retry_limit) {
            ++apply_retry_count;
            refresh();
            return;
        }
        ++failed_update_count;
        apply_retry_count = 0;
        write_enabled = true;
        emit message(Severity::failure, QStringLiteral("Setting data from XNT error"));
        emit update_finished(false);
        return;
    }
    apply_retry_count = 0;
    const bool changed = *next != device_settings;
    device_settings = *next;
    if (changed)
        emit settings_changed(device_settings);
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
    send_file_entries(settings_stage_one);
    emit stage_one_sent();
    // Precise, as a coarse toolkit timer may fire up to 5 % early; queued, as a run over
    // thousands of devices keeps one of these per device.
    queued_single_shot(second_stage_delay_ms, this, [this, load] {
        if (load == load_number)
            load_second_part_of_settings();
    });
}

template <std::size_t N> void DeviceSession::send_file_entries(const std::array<int, N> &ids)
{
    auto &skipped = loaded_file.skipped;
    DeviceSettings next = device_settings;
    for (int id : ids) {
        auto &value = loaded_file.entries[std::size_t(id)];
        // A custom resolution goes only to a device whose lists hold the custom items, with
        // the names the file's earlier entries gave.
        if (value && !entry_fits_device(loaded_file, id, next)) {
            value.reset();
            skipped.insert(std::upper_bound(skipped.begin(), skipped.end(), id), id);
        }
        if (std::find(skipped.begin(), skipped.end(), id) != skipped.end())
            write_log_line("Settings file entry skipped: " + std::string(settings_entry_label(id)) +
                           entry_value_in(loaded_file.text, settings_entry_label(id)));
        else if (value && id < sent_entry_count)
            send_command(*value);
        // The settings hold what the device was told.
        next = settings_with_entries(next, loaded_file, &id, 1);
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
    send_file_entries(settings_stage_two);
    apply_outcome = Apply::applied;
    const auto &skipped = loaded_file.skipped;
    std::vector<std::string> names;
    for (int id : skipped)
        names.push_back(settings_entry_name(id));
    const std::string log_path =
        QDir::toNativeSeparators(QString::fromStdString(log_file_path())).toStdString();
    const std::size_t unrecognised = loaded_file.not_recognised.size();
    emit message(skipped.empty() && unrecognised == 0 ? Severity::information : Severity::warning,
                 QString::fromStdString(load_summary(names, unrecognised, log_path)));
    emit stage_two_sent(skipped);
}
