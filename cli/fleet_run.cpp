#include "cli/fleet_run.h"

#include "cli/exit_codes.h"
#include "cli/step_bound.h"
#include "link/device_link.h"
#include "link/queued_timer.h"
#include "log/event_log.h"
#include "session/device_session.h"
#include "settingsfile/settings_text.h"
#include "usr/module_protocol.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <unordered_set>

namespace {

// A device that answers at all has its replies gathered and retried well within this.
constexpr int device_answer_limit_ms = 10000;
// Stage two follows stage one after 2 s.
constexpr int stage_two_limit_ms = 5000;
// After stage two the device confirms the topology and its layout is read again.
constexpr int settle_after_load_ms = 1500;
// The login repeats until a decisive reply within this; each attempt waits 500 ms.
constexpr int login_limit_ms = 5000;
// Bound for the settings query of a save to leave the serial port.
constexpr int write_flush_ms = 500;
// Devices start (and, past the gate, apply) at most this many each tick: ten thousand
// modules that each get every login broadcast at once would drop most of them, and so would a
// socket's send queue.
constexpr int devices_per_tick = 500;
constexpr int tick_ms = 10;

// One line on standard error, as a message box's text.
void message_line(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void failure_line(const QString &text)
{
    write_log_line(text.toStdString());
    message_line(text);
}

// A progress line on standard error, kept in the event log as well.
void progress_line(const QString &text)
{
    std::fprintf(stderr, "km-config: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    write_log_line("km-config: " + text.toStdString());
}

// The differences that count: an entry that was not sent cannot be expected at the device.
std::vector<EntryDifference> differences_of_sent(const SettingsFileReading &file,
                                                 const DeviceSettings &device,
                                                 const std::vector<SettingsEntry> &skipped)
{
    std::vector<EntryDifference> differences;
    for (EntryDifference &d : settings_differences(file, device)) {
        if (std::find(skipped.begin(), skipped.end(), d.id) == skipped.end())
            differences.push_back(std::move(d));
    }
    return differences;
}

} // namespace

// One device of a run: its login (through a module), its session and its outcome.
class Device_run : public QObject
{
public:
    Device_run(const Device_target &target, const Run_settings &settings)
        : target(target), settings(settings), session(this), bound(new StepBound(this))
    {
        if (settings.named_lines)
            prefix = where() + QStringLiteral(": ");
        connect(
            &session, &DeviceSession::message, this,
            [this](DeviceSession::Severity, const QString &text) { message_line(prefix + text); });
    }

    Device_outcome result;
    // With a gate: called once the device was reached and read; proceed() or hold() follows.
    std::function<void()> on_reached;
    std::function<void()> on_done;

    bool done() const { return result.code >= 0; }

    void start()
    {
        if (!target.serial_port.isEmpty())
            return open_link();
        if (!target.found) {
            progress(QStringLiteral("no module answers at %1").arg(where()), false);
            return finish(exit_code::module_not_found, QStringLiteral("no module answers"));
        }
        login = std::make_unique<usr::Module_login>(*target.found, settings.username,
                                                    settings.password);
        connect(login.get(), &usr::Module_login::finished, this,
                [this](const usr::Login_outcome &outcome) {
                    const QString login_failure = login->failure();
                    login.release()->deleteLater();
                    using Kind = usr::Login_outcome::Kind;
                    if (outcome.kind == Kind::refused) {
                        if (!settings.named_lines)
                            message_line(QStringLiteral("Bad credentials"));
                        progress(
                            QStringLiteral("login to the module at %1 refused").arg(target.address),
                            false);
                        return finish(exit_code::module_not_found, QStringLiteral("login refused"));
                    }
                    if (outcome.kind == Kind::no_answer && !login_failure.isEmpty()) {
                        // Not the module's silence: the login could not be sent.
                        progress(QStringLiteral("no login to the module at %1: %2")
                                     .arg(target.address, login_failure),
                                 false);
                        return finish(exit_code::no_device, QStringLiteral("no login sent"));
                    }
                    if (outcome.kind == Kind::no_answer) {
                        progress(QStringLiteral("no answer to the login at %1").arg(target.address),
                                 false);
                        return finish(exit_code::module_not_found,
                                      QStringLiteral("no answer to the login"));
                    }
                    open_link();
                });
        login->start(login_limit_ms);
    }

    // Past the gate: the file goes to the device.
    void proceed() { apply(); }

    // The gate stays shut: the device is left as it was, and said to hold the file or not.
    void hold()
    {
        const SettingsFileReading as_sent = reading_for_device(*settings.file, session.settings());
        result.skipped = as_sent.skipped;
        result.not_recognised = as_sent.not_recognised;
        result.differences = settings_differences(as_sent, session.settings());
        result.held_back = true;
        const bool agrees = result.differences.empty();
        progress(agrees ? QStringLiteral("not applied: the device agrees with the file")
                        : QStringLiteral("not applied"));
        finish(agrees ? exit_code::success : exit_code::differences,
               agrees ? QStringLiteral("agrees") : QStringLiteral("not applied"));
    }

private:
    QString where() const
    {
        if (!target.serial_port.isEmpty())
            return target.serial_port;
        return target.address.isEmpty() ? target.missing_mac : target.address;
    }

    void progress(const QString &text, bool prefixed = true) const
    {
        progress_line((prefixed ? prefix : QString()) + text);
    }

    void finish(int code, const QString &outcome)
    {
        if (done())
            return;
        bound->stop();
        result.code = code;
        result.outcome = outcome;
        session.close();
        if (on_done)
            QTimer::singleShot(0, this, on_done);
    }

    void open_link()
    {
        if (!target.serial_port.isEmpty()) {
            if (!session.open_serial(target.serial_port)) {
                progress(QStringLiteral("cannot open serial port %1: %2")
                             .arg(target.serial_port, session.port_error_string()));
                return finish(exit_code::no_device, QStringLiteral("cannot open serial port"));
            }
        } else if (!session.open_network(target.address)) {
            message_line(prefix + QStringLiteral("No connection"));
            return finish(exit_code::no_device,
                          QStringLiteral("the module's relay cannot be reached"));
        }
        connect(&session, &DeviceSession::failure, this,
                [this](DeviceSession::Failure failure, const QString &) {
                    if (failure == DeviceSession::Failure::stage_two_dropped) {
                        progress(QStringLiteral("stage two not sent: the link to the device "
                                                "closed"));
                        finish(exit_code::no_device,
                               QStringLiteral("the link closed between the stages"));
                    }
                });
        read_device([this] { connected(); },
                    QStringLiteral("no usable answer from the device on %1 within %2 s")
                        .arg(where())
                        .arg(device_answer_limit_ms / 1000));
        session.refresh();
    }

    // The next update of the session, within its own bound.
    void read_device(std::function<void()> then, const QString &failure_text)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        const auto give_up = [this, failure_text, connection] {
            QObject::disconnect(*connection);
            progress(failure_text);
            finish(exit_code::no_device, QStringLiteral("no usable answer from the device"));
        };
        *connection = connect(&session, &DeviceSession::update_finished, this,
                              [this, then, give_up, connection](bool applied) {
                                  QObject::disconnect(*connection);
                                  bound->stop();
                                  if (!applied)
                                      return give_up();
                                  then();
                              });
        bound->start(device_answer_limit_ms, give_up);
    }

    void connected()
    {
        progress(QStringLiteral("connected on %1").arg(where()));
        switch (settings.mode) {
        case Run_mode::save: {
            session.query_settings(); // the button's query; its reply is not waited for
            const SettingsFileSaving saving =
                write_settings_file(settings.save_file, session.settings());
            const bool saved = saving.saved;
            if (saved)
                message_line(saving.message);
            else
                failure_line(saving.message);
            session.flush(write_flush_ms);
            if (saved)
                progress(QStringLiteral("saved %1").arg(settings.save_file));
            return finish(saved ? exit_code::success : exit_code::file_refused,
                          saved ? QStringLiteral("saved")
                                : QStringLiteral("cannot write the settings file"));
        }
        case Run_mode::check:
            return compare(reading_for_device(*settings.file, session.settings()).skipped, false);
        case Run_mode::apply:
            if (on_reached)
                return on_reached();
            return apply();
        }
    }

    void apply()
    {
        connect(&session, &DeviceSession::stage_two_sent, this,
                [this](const std::vector<SettingsEntry> &skipped) {
                    bound->stop();
                    sent_skipping = skipped;
                    progress(QStringLiteral("stage two sent"));
                    queued_single_shot(settle_after_load_ms, this, [this] {
                        if (done())
                            return;
                        read_device([this] { compare(sent_skipping, true); },
                                    QStringLiteral("no usable answer from the device when "
                                                   "reading it again"));
                        session.refresh();
                    });
                });
        session.apply_settings_file(*settings.file);
        progress(QStringLiteral("stage one sent"));
        bound->start(stage_two_limit_ms, [this] {
            if (session.apply_state() != DeviceSession::Apply::stage_two_due)
                return;
            progress(QStringLiteral("stage two did not run"));
            finish(exit_code::no_device, QStringLiteral("stage two did not run"));
        });
    }

    // The device against the file, entry by entry; the skipped entries are not sent (or
    // would not be), so the device cannot be expected to hold them. The outcome is what an
    // apply makes of it: a check says in advance what the apply will say.
    void compare(const std::vector<SettingsEntry> &skipped, bool after_apply)
    {
        const SettingsFileReading &file = *settings.file;
        result.skipped = skipped;
        result.not_recognised = file.not_recognised;
        result.differences = differences_of_sent(file, session.settings(), skipped);
        for (const SettingsEntryRow &row : settings_entries) {
            if (!row.sent)
                continue;
            const std::string label = row.label;
            if (std::find(skipped.begin(), skipped.end(), row.entry) != skipped.end()) {
                progress(QStringLiteral("skipped: %1file has \"%2\"")
                             .arg(QString::fromStdString(label),
                                  QString::fromStdString(entry_value_in(file.text, label))));
                continue;
            }
            for (const EntryDifference &d : result.differences) {
                if (d.id == row.entry)
                    progress(QStringLiteral("differs: %1file has \"%2\", device has \"%3\"")
                                 .arg(QString::fromStdString(label), QString::fromStdString(d.file),
                                      QString::fromStdString(d.device)));
            }
        }
        for (const std::string &line : file.not_recognised)
            progress(QStringLiteral("not recognised: ") + QString::fromStdString(line));

        const QString incomplete = !skipped.empty() ? QStringLiteral("skipped entries")
                                   : !file.not_recognised.empty()
                                       ? QStringLiteral("lines not recognised")
                                       : QString();
        if (!after_apply) {
            // As the apply would end: a file that cannot be sent whole fails it, whatever
            // the device holds now.
            const QString outcome = !incomplete.isEmpty()         ? incomplete
                                    : !result.differences.empty() ? QStringLiteral("differs")
                                                                  : QStringLiteral("agrees");
            progress(outcome);
            return finish(!incomplete.isEmpty()         ? exit_code::file_refused
                          : !result.differences.empty() ? exit_code::differences
                                                        : exit_code::success,
                          outcome);
        }
        if (!result.differences.empty()) {
            progress(QStringLiteral("differs"));
            return finish(exit_code::differences, QStringLiteral("differs"));
        }
        progress(incomplete.isEmpty()
                     ? QStringLiteral("verified: the device's settings agree with the file")
                     : QStringLiteral("verified: the device's settings agree with the entries "
                                      "sent"));
        if (!incomplete.isEmpty())
            return finish(exit_code::file_refused, incomplete);
        finish(exit_code::success, QStringLiteral("applied"));
    }

    const Device_target target;
    const Run_settings &settings;
    QString prefix; // names the device in a run over several
    DeviceSession session;
    StepBound *bound;
    std::unique_ptr<usr::Module_login> login;
    std::vector<SettingsEntry> sent_skipping; // the entries the apply did not send
};

namespace {

// Starts the devices in ticks and, with a cap, in turns; holds an apply over several devices
// at the gate until every device was reached.
class Fleet
{
public:
    Fleet(const std::vector<Device_target> &targets, const Run_settings &settings,
          const Fleet_options &options)
        : options(options),
          gated(settings.mode == Run_mode::apply && targets.size() > 1 && !options.keep_going),
          ticker([this] { tick(); })
    {
        for (const Device_target &target : targets) {
            runs.push_back(std::make_unique<Device_run>(target, settings));
            Device_run *run = runs.back().get();
            run->on_done = [this, run] {
                done(run);
            };
            if (gated)
                run->on_reached = [this, run] {
                    reached(run);
                };
            to_start.push_back(run);
        }
    }

    std::vector<Device_outcome> run()
    {
        if (options.parallel > 0 && std::size_t(options.parallel) < runs.size())
            progress_line(QStringLiteral("%1 devices, %2 at a time (--parallel)")
                              .arg(runs.size())
                              .arg(options.parallel));
        // Sockets for them all at once, so that each burst spreads over every socket.
        UdpDeviceLink::expect_links(int(runs.size()));
        usr::Module_login::expect_logins(int(runs.size()));
        tick();
        if (finished < runs.size())
            loop.exec();
        std::vector<Device_outcome> outcomes;
        for (const auto &run : runs)
            outcomes.push_back(run->result);
        return outcomes;
    }

private:
    bool slot_free() const
    {
        return options.parallel <= 0 || working.size() < std::size_t(options.parallel);
    }

    void tick()
    {
        int budget = devices_per_tick;
        while (budget > 0 && slot_free() && (!to_apply.empty() || !to_start.empty())) {
            // Those past the gate first: they hold a login and a read already.
            const bool applying = !to_apply.empty();
            std::deque<Device_run *> &queue = applying ? to_apply : to_start;
            Device_run *run = queue.front();
            queue.pop_front();
            working.insert(run);
            --budget;
            if (applying)
                run->proceed();
            else
                run->start();
        }
        if ((!to_apply.empty() || !to_start.empty()) && slot_free())
            ticker.start(tick_ms);
    }

    void reached(Device_run *run)
    {
        working.erase(run);
        at_gate.push_back(run);
        decide();
        tick();
    }

    void done(Device_run *run)
    {
        working.erase(run);
        ++finished;
        if (run->result.code != exit_code::success && !gate_decided)
            ++failed_before_gate;
        decide();
        if (finished == runs.size()) {
            loop.quit();
            return;
        }
        tick();
    }

    // Once every device was reached or has failed: all of them apply, or none.
    void decide()
    {
        if (!gated || gate_decided || at_gate.size() + finished < runs.size())
            return;
        gate_decided = true;
        if (failed_before_gate == 0) {
            to_apply.insert(to_apply.end(), at_gate.begin(), at_gate.end());
            at_gate.clear();
            return;
        }
        if (!at_gate.empty())
            progress_line(QStringLiteral("nothing applied: %1 of %2 devices failed before the "
                                         "apply (--keep-going applies the file to the others)")
                              .arg(failed_before_gate)
                              .arg(runs.size()));
        const std::vector<Device_run *> held = std::move(at_gate);
        at_gate.clear();
        for (Device_run *run : held)
            run->hold();
    }

    const Fleet_options options;
    const bool gated;
    std::vector<std::unique_ptr<Device_run>> runs;
    std::deque<Device_run *> to_start;
    std::deque<Device_run *> to_apply;
    std::vector<Device_run *> at_gate;
    std::unordered_set<Device_run *> working; // started or applying, and not done or at the gate
    std::size_t finished = 0;
    std::size_t failed_before_gate = 0;
    bool gate_decided = false;
    Queued_timer ticker;
    QEventLoop loop;
};

} // namespace

std::vector<Device_outcome> run_fleet(const std::vector<Device_target> &targets,
                                      const Run_settings &settings, const Fleet_options &options)
{
    Fleet fleet(targets, settings, options);
    return fleet.run();
}
