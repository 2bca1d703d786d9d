// One device, reached through one link: the query cycle with its timers and retries, the
// reply parsing into the settings value, the command gate, the two-stage apply of a settings
// file and the read-back. Widget-free: it reports through signals and takes requests as
// calls; it never shows anything and never ends the process.
#pragma once

#include "device/device_settings.h"
#include "device/reply_text.h"
#include "session/reply_gathering.h"
#include "settingsfile/settings_document.h"
#include "usr/usr_module_record.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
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

    // How the device is reached: the method of the open link, or of the last one tried.
    enum class Method { none, serial, network };
    Q_ENUM(Method)

    // Opening one link closes the other. False, with failure emitted, when it cannot open.
    bool open_serial(const QString &port_name);
    // Through the module the record names; the record is kept (module()).
    bool open_network(const USR_module_record &module);
    // Through a module known only by its address.
    bool open_network(const QString &module_address);
    void close();
    Method method() const { return link_method; }
    // The module of the network link, as it reported or confirmed itself; set by the last
    // network link opened, or by set_module after a change of the module.
    const std::optional<USR_module_record> &module() const { return usr_module; }
    void set_module(const USR_module_record &module);
    // The serial ports the system lists now: the open port no longer among them is a lost
    // link.
    void ports_listed(const QStringList &names);
    // Why the last serial port could not be opened, stopped, or went unanswered; empty once
    // one opens, and after a serial link is closed on purpose.
    QString port_problem() const { return port_problem_text; }
    bool link_open() const;
    bool network() const;
    QString where() const;
    // The toolkit's text for the last serial port that failed to open.
    QString port_error_string() const { return port_error; }

    // The 7000 ms check after ON over the network: a later check or another link supersedes
    // it; it fails with no_answer when the device has not answered since.
    static constexpr int connection_check_ms = 7000;
    void arm_connection_check();

    // The device has answered on the open link.
    bool connected() const { return answering; }
    // Replies of a query cycle are awaited: update_finished is still to come.
    bool update_pending() const { return gathering.pending(); }
    const DeviceSettings &settings() const { return device_settings; }

    // The three queries; update_finished follows once their replies were read or given up.
    void refresh();
    // The settings query alone, as a save sends it: its reply updates the settings and opens
    // no cycle of the other replies.
    void query_settings();
    void flush(int ms);

    // One command, sent only while a link is open.
    void send_command(const std::string &command);
    void set_km_control(int channel);
    void set_usb_control(int channel);
    void set_port_limit(int ports);
    void set_relative_mouse(bool relative);
    void set_cursor_rolling(bool enabled);
    void set_buzzer(bool on);
    void set_resolution(int channel, int item_number);
    // Slot n (1 to 4); false, with the page's warning, when custom_setting_problem names
    // one, and false while the update after the last submit is still to come. The device is
    // read again 800 ms later.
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
    // The device answered on the open link (true), or that link or the open one closed
    // (false).
    void connection_changed(bool connected);
    void port_problem_changed(const QString &problem);
    // The device answered the queries of a newly opened link or of a refresh.
    void answered();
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
    void stage_two_sent(const std::vector<SettingsEntry> &skipped);

private:
    void attach(DeviceLink *link);
    void drop_link();
    void on_link_received(const QByteArray &bytes);
    void on_link_failed(const QString &reason);

    void send_queries();
    void receive_serial_piece(const QString &piece);
    void receive_datagram(const QString &piece);
    void on_reply_gathered(ReplyGathering::Reply reply, const std::string &text);
    void apply_cycle_replies(const DeviceReplies &replies);
    void take_settings(const DeviceSettings &next);
    // The settings a reading gave, with what it could not read in the event log.
    void take_reading(const RepliesReading &reading);
    void log_complaints(const std::vector<std::string> &complaints);
    // True once the device was recognised since the link opened or the last refresh.
    bool detect_connection(const std::string &text);
    void set_answering(bool answering);
    void set_port_problem(const QString &problem);
    void lose_link(const QString &reason);
    void link_closed(bool was_open);
    // True when the text says the device stored a layout; its layout is then asked for.
    bool check_layout_saved(const std::string &text);
    // True when the text reports a change the device made on its own.
    bool take_channel_report(const std::string &text);
    void load_second_part_of_settings();
    void send_file_entries(LoadStage stage);
    void write_bytes(const std::string &command);
    void send_setting(const std::string &command);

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

    Method link_method = Method::none;
    std::optional<USR_module_record> usr_module;
    QString port_problem_text;
    ReplyGathering gathering;
    bool answering = false;  // connected()
    bool recognised = false; // since the link opened or the last refresh
    bool custom_submit_held = false;
    qint32 apply_retry_count = 0;
    quint64 link_number = 0; // tells a link's timers from a later link's
    qint32 connection_check_number = 0;
    bool answered_since_check = false;

    SettingsFileReading loaded_file;
    Apply apply_outcome = Apply::none;
    int load_number = 0;
    quint64 stage_link = 0;
};
