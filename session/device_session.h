// One device, reached through one link: the query cycle with its timers and retries, the
// reply parsing into the settings value, the command gate, the two-stage apply of a settings
// file and the read-back. Widget-free: it reports through signals and takes requests as
// calls; it never shows anything and never ends the process.
#pragma once

#include "device/device_settings.h"
#include "device/reply_text.h"
#include "settingsfile/settings_document.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class DeviceLink;

class DeviceSession : public QObject
{
    Q_OBJECT

public:
    enum class Severity { information, warning, failure };
    Q_ENUM(Severity)
    enum class Failure {
        port_not_opened, // the serial port could not be opened
        no_connection,   // the module's relay could not be reached
        link_lost,       // the open link stopped working
        stage_two_dropped,
        no_answer, // the device did not answer within the check after ON
    };
    Q_ENUM(Failure)
    // What became of the last settings-file apply.
    enum class Apply { none, stage_two_due, applied, dropped };
    Q_ENUM(Apply)

    explicit DeviceSession(QObject *parent = nullptr);
    ~DeviceSession() override;

    // Opening one link closes the other. False, with failure emitted, when it cannot open.
    bool open_serial(const QString &port_name);
    bool open_network(const QString &module_address);
    void close();
    bool link_open() const;
    bool network() const;
    QString where() const;
    // The toolkit's text for the last serial port that failed to open.
    QString port_error_string() const { return port_error; }

    // The 7000 ms check after ON over the network: a later check or another link supersedes
    // it; it fails with no_answer when the device has not answered since.
    static constexpr int connection_check_ms = 7000;
    void arm_connection_check();

    // The device has answered since the link opened or the last refresh.
    bool connected() const { return is_connected; }
    // Replies of a query cycle are awaited: update_finished is still to come.
    bool update_pending() const
    {
        return expect_settings_reply || expect_status_reply || expect_layout_reply ||
               network_cycle_open;
    }
    const DeviceSettings &settings() const { return device_settings; }

    // The three queries; update_finished follows once their replies were read or given up.
    void refresh();
    // The settings query alone, as a save sends it: its reply updates the settings and opens
    // no cycle of the other replies.
    void query_settings();
    void flush(int ms);

    // One command through the gate: sent only while a link is open and writes are enabled.
    void send_command(const std::string &command);
    void set_km_control(int channel);
    void set_usb_control(int channel);
    void set_port_limit(int ports);
    void set_relative_mouse(bool relative);
    void set_cursor_rolling(bool enabled);
    void set_buzzer(bool on);
    void set_resolution(int channel, int item_number);
    // Slot n (1 to 4); false, with the page's warning, when custom_setting_problem names
    // one. The device is read again 800 ms later.
    bool submit_custom_slot(int n, const QString &x, const QString &y, const QString &name);
    // The layout goes straight to the link, outside the gate; false, with a warning, when
    // its channels are not one connected group.
    bool submit_layout(const ChannelLayout &layout);
    void factory_reset();
    void soft_reset();

    // Sends the entries of stage one now and those of stage two 2 s later, to the same link
    // only; stage_two_sent or a stage_two_dropped failure follows. The settings take each
    // stage's entries as it is sent.
    void apply_settings_file(const SettingsFileReading &file);
    Apply apply_state() const { return apply_outcome; }

signals:
    void settings_changed(const DeviceSettings &settings);
    // The device answered (true), or the link closed (false).
    void connection_changed(bool connected);
    // A failure's message comes with the signal that tells what failed (failure, or
    // update_finished).
    void message(DeviceSession::Severity severity, const QString &text);
    void failure(DeviceSession::Failure failure, const QString &reason);
    // A query cycle ended: its replies were applied (true) or given up after the retries.
    void update_finished(bool applied);
    // Everything the device sent, piece by piece, for a terminal.
    void received(const QString &piece);
    // A query cycle starts: the settings shown are read again.
    void refresh_started();
    // The first queries on a newly opened serial port went unanswered; the notice is also
    // received, as a line.
    void port_silent(const QString &notice);
    void stage_one_sent();
    void stage_two_sent(const std::vector<int> &skipped);

private:
    void attach(DeviceLink *link);
    void drop_link();
    void on_link_received(const QByteArray &bytes);
    void on_link_failed(const QString &reason);

    void send_initial_command();
    void send_status_query();
    void send_layout_query();
    void send_start_queries();
    void receive_serial_piece(const QString &piece);
    void receive_datagram(const QString &piece);
    void get_data_from_XNT_by_serial_port();
    void set_current_layout_from_buff();
    void take_settings_reply_alone(const std::string &text);
    void gather_network_reply(const std::string &text);
    void apply_network_replies();
    void apply_device_replies();
    bool detect_connection(const std::string &text);
    void check_layout_saved(const std::string &text);
    void take_channel_report(const std::string &text);
    void load_second_part_of_settings();
    template <std::size_t N> void send_file_entries(const std::array<int, N> &ids);
    void write_bytes(const std::string &command);

    // Marks the handling of one of the link's signals; handlings may nest (a box opened from
    // one runs a loop of its own).
    class LinkHandling
    {
    public:
        explicit LinkHandling(DeviceSession &session);
        ~LinkHandling();
        LinkHandling(const LinkHandling &) = delete;
        LinkHandling &operator=(const LinkHandling &) = delete;

    private:
        DeviceSession &session;
    };

    QPointer<DeviceLink> link;
    int link_handling = 0;
    std::vector<QPointer<DeviceLink>> dropped_links; // until the handling ends
    QString port_error;
    DeviceSettings device_settings;

    std::string status_reply_text;
    std::string settings_reply_text;
    std::string layout_reply_text;
    QString reply_buffer;
    bool write_enabled = true;
    bool expect_settings_reply = false;
    bool expect_status_reply = false;
    bool expect_layout_reply = false;
    // A settings query sent alone: its reply is taken by itself.
    bool lone_settings_query = false;
    bool layout_saved = false;
    bool is_connected = false;
    bool reply_consumed = false;
    qint32 apply_retry_count = 0;
    qint32 failed_update_count = 0;
    NetworkReplies network_replies;
    bool network_cycle_open = false;
    int network_cycle_number = 0;
    quint64 link_number = 0; // tells a link's timers from a later link's
    qint32 connection_check_number = 0;
    bool answered_since_check = false;

    SettingsFileReading loaded_file;
    Apply apply_outcome = Apply::none;
    int load_number = 0;
    quint64 stage_link = 0;
};
