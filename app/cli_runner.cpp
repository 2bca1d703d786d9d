#include "app/cli_runner.h"

#include "app/command_line.h"
#include "app/step_bound.h"
#include "device/event_log.h"
#include "link/queued_timer.h"
#include "session/device_session.h"
#include "settingsfile/settings_document.h"
#include "settingsfile/settings_text.h"
#include "usr/module_protocol.h"
#include "usr/usr_notices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

void print(const QString &text)
{
    std::fprintf(stdout, "%s", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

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

// The loader's checks; the file's text, or nothing with the reason told.
std::optional<std::string> read_settings_file_told(const QString &path)
{
    SettingsFileContent content = read_settings_file(path);
    if (!content.text)
        failure_line(content.refusal);
    return std::move(content.text);
}

// Written through a temporary file that replaces the old one only once it is complete.
bool write_settings_file(const QString &path, const DeviceSettings &settings)
{
    QSaveFile out(path);
    const std::string text = settings_file_text(settings);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) ||
        out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.commit()) {
        failure_line(QStringLiteral("Could not save the settings file: ") + out.errorString());
        return false;
    }
    message_line(QStringLiteral("File saved: ") + QDir::toNativeSeparators(path));
    return true;
}

QString outcome_text(int code)
{
    switch (code) {
    case exit_code::success:
        return QStringLiteral("applied");
    case exit_code::file_refused:
        return QStringLiteral("skipped entries");
    case exit_code::no_device:
        return QStringLiteral("no usable answer from the device");
    case exit_code::differences:
        return QStringLiteral("differs");
    default:
        return QStringLiteral("failed");
    }
}

// One device of a run: its login (through a module), its session and its outcome.
class Device_run : public QObject
{
public:
    Device_run(const Cli_request &request, const SettingsFileReading *file, bool one_of_many)
        : request(request), file(file), one_of_many(one_of_many), session(this),
          bound(new StepBound(this))
    {
        connect(
            &session, &DeviceSession::message, this,
            [this](DeviceSession::Severity, const QString &text) { message_line(prefix + text); });
    }

    QString address;                        // through a module
    std::optional<usr::Search_reply> found; // the module's search reply
    int code = -1;
    QString outcome;
    std::vector<EntryDifference> differences;
    std::vector<int> skipped;
    std::function<void()> on_done;

    void start()
    {
        if (!request.serial_port.isEmpty())
            return open_link();
        if (one_of_many)
            prefix = address + QStringLiteral(": ");
        if (!found) {
            progress(QStringLiteral("no module answers at %1").arg(address), false);
            return finish(exit_code::module_not_found, QStringLiteral("no module answers"));
        }
        login = std::make_unique<usr::Module_login>(*found, request.username, request.password);
        connect(login.get(), &usr::Module_login::finished, this,
                [this](const usr::Login_outcome &result) {
                    login.release()->deleteLater();
                    using Kind = usr::Login_outcome::Kind;
                    if (result.kind == Kind::refused) {
                        if (!one_of_many)
                            message_line(QStringLiteral("Bad credentials"));
                        progress(QStringLiteral("login to the module at %1 refused").arg(address),
                                 false);
                        return finish(exit_code::module_not_found, QStringLiteral("login refused"));
                    }
                    if (result.kind == Kind::no_answer) {
                        progress(QStringLiteral("no answer to the login at %1").arg(address),
                                 false);
                        return finish(exit_code::module_not_found,
                                      QStringLiteral("no answer to the login"));
                    }
                    open_link();
                });
        login->start(login_limit_ms);
    }

private:
    QString where() const { return request.serial_port.isEmpty() ? address : request.serial_port; }

    // A line on standard error, kept in the event log as well.
    void progress(const QString &text, bool prefixed = true) const
    {
        const QString line = (prefixed ? prefix : QString()) + text;
        std::fprintf(stderr, "km-config: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        write_log_line("km-config: " + line.toStdString());
    }

    void finish(int result, const QString &text)
    {
        if (code >= 0)
            return;
        bound->stop();
        code = result;
        outcome = text;
        session.close();
        if (on_done)
            QTimer::singleShot(0, this, on_done);
    }

    void open_link()
    {
        if (!request.serial_port.isEmpty()) {
            if (!session.open_serial(request.serial_port)) {
                progress(QStringLiteral("cannot open serial port %1: %2")
                             .arg(request.serial_port, session.port_error_string()));
                return finish(exit_code::no_device, outcome_text(exit_code::no_device));
            }
        } else if (!session.open_network(address)) {
            message_line(prefix + QStringLiteral("No connection"));
            return finish(exit_code::no_device, outcome_text(exit_code::no_device));
        }
        connect(&session, &DeviceSession::failure, this,
                [this](DeviceSession::Failure failure, const QString &) {
                    if (failure == DeviceSession::Failure::stage_two_dropped) {
                        progress(QStringLiteral("stage two not sent: the link to the device "
                                                "closed"));
                        finish(exit_code::no_device, outcome_text(exit_code::no_device));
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
            finish(exit_code::no_device, outcome_text(exit_code::no_device));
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
        switch (request.mode) {
        case Cli_request::Mode::save: {
            session.query_settings(); // the button's query; its reply is not waited for
            const bool saved = write_settings_file(request.file, session.settings());
            session.flush(write_flush_ms);
            if (saved)
                progress(QStringLiteral("saved %1").arg(request.file));
            return finish(saved ? exit_code::success : exit_code::file_refused,
                          saved ? QStringLiteral("saved") : QStringLiteral("failed"));
        }
        case Cli_request::Mode::check:
            return compare(false);
        case Cli_request::Mode::apply:
            return apply();
        }
    }

    void apply()
    {
        connect(&session, &DeviceSession::stage_two_sent, this, [this] {
            bound->stop();
            progress(QStringLiteral("stage two sent"));
            queued_single_shot(settle_after_load_ms, this, [this] {
                if (code >= 0)
                    return;
                read_device([this] { compare(true); },
                            QStringLiteral("no usable answer from the device when reading it "
                                           "again"));
                session.refresh();
            });
        });
        session.apply_settings_file(*file);
        progress(QStringLiteral("stage one sent"));
        bound->start(stage_two_limit_ms, [this] {
            if (session.apply_state() != DeviceSession::Apply::stage_two_due)
                return;
            progress(QStringLiteral("stage two did not run"));
            finish(exit_code::no_device, outcome_text(exit_code::no_device));
        });
    }

    // The device against the file, entry by entry; after an apply, skipped entries were not
    // sent, so the device cannot be expected to hold them.
    void compare(bool after_apply)
    {
        differences = settings_differences(*file, session.settings());
        skipped = file->skipped;
        for (int id = 0; id < sent_entry_count; ++id) {
            const std::string label = settings_entry_label(id);
            if (std::find(skipped.begin(), skipped.end(), id) != skipped.end()) {
                progress(QStringLiteral("skipped: %1file has \"%2\"")
                             .arg(QString::fromStdString(label),
                                  QString::fromStdString(entry_value_in(file->text, label))));
                continue;
            }
            for (const EntryDifference &d : differences) {
                if (d.entry == settings_entry_name(id))
                    progress(QStringLiteral("differs: %1file has \"%2\", device has \"%3\"")
                                 .arg(QString::fromStdString(label), QString::fromStdString(d.file),
                                      QString::fromStdString(d.device)));
            }
        }
        for (const std::string &line : file->not_recognised)
            progress(QStringLiteral("not recognised: ") + QString::fromStdString(line));
        if (!after_apply) {
            const bool agrees = differences.empty();
            progress(agrees ? QStringLiteral("agrees") : QStringLiteral("differs"));
            return finish(agrees ? exit_code::success : exit_code::differences,
                          agrees ? QStringLiteral("agrees") : QStringLiteral("differs"));
        }
        if (!differences.empty())
            return finish(exit_code::differences, outcome_text(exit_code::differences));
        if (!skipped.empty() || !file->not_recognised.empty()) {
            progress(QStringLiteral("verified: the device's settings agree with the entries "
                                    "sent"));
            return finish(exit_code::file_refused, outcome_text(exit_code::file_refused));
        }
        progress(QStringLiteral("verified: the device's settings agree with the file"));
        finish(exit_code::success, outcome_text(exit_code::success));
    }

    const Cli_request &request;
    const SettingsFileReading *file;
    const bool one_of_many;
    QString prefix; // names the module in a run over several
    DeviceSession session;
    StepBound *bound;
    std::unique_ptr<usr::Module_login> login;
};

QList<usr::Search_reply> search_modules()
{
    usr::Module_search search;
    QList<usr::Search_reply> found;
    QEventLoop loop;
    QObject::connect(&search, &usr::Module_search::failed, &loop,
                     [](const QString &reason) { usr::notify(usr::Notice_kind::failure, reason); });
    QObject::connect(&search, &usr::Module_search::finished, &loop,
                     [&](const QList<usr::Search_reply> &replies) {
                         found = replies;
                         loop.quit();
                     });
    search.start();
    loop.exec();
    return found;
}

QJsonObject device_json(const Cli_request &request, const Device_run &run,
                        const SettingsFileReading *file)
{
    QJsonObject device;
    if (!request.serial_port.isEmpty()) {
        device[QStringLiteral("port")] = request.serial_port;
    } else {
        device[QStringLiteral("address")] = run.address;
        device[QStringLiteral("name")] = run.found ? run.found->name : QString();
        device[QStringLiteral("mac")] = run.found ? run.found->mac_hex : QString();
    }
    device[QStringLiteral("outcome")] = run.outcome;
    device[QStringLiteral("exit_code")] = run.code;
    QJsonArray differences;
    for (const EntryDifference &d : run.differences)
        differences.append(
            QJsonObject{{QStringLiteral("entry"), QString::fromStdString(d.entry)},
                        {QStringLiteral("file"), QString::fromStdString(d.file)},
                        {QStringLiteral("device"), QString::fromStdString(d.device)}});
    device[QStringLiteral("differences")] = differences;
    QJsonArray skipped;
    QJsonArray not_recognised;
    if (file) {
        for (int id : file->skipped)
            skipped.append(QString::fromStdString(settings_entry_name(id)));
        for (const std::string &line : file->not_recognised)
            not_recognised.append(QString::fromStdString(line));
    }
    device[QStringLiteral("skipped")] = skipped;
    device[QStringLiteral("not_recognised")] = not_recognised;
    return device;
}

} // namespace

int print_discovered_modules(bool json)
{
    const QList<usr::Search_reply> modules = search_modules();
    if (json) {
        QJsonArray list;
        for (const usr::Search_reply &module : modules)
            list.append(QJsonObject{{QStringLiteral("address"), module.address},
                                    {QStringLiteral("name"), module.name},
                                    {QStringLiteral("mac"), module.mac_hex}});
        print(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
    } else {
        for (const usr::Search_reply &module : modules)
            print(module.address + '\t' + module.name + '\t' + module.mac_hex + '\n');
    }
    if (modules.isEmpty()) {
        std::fprintf(stderr, "km-config: no module answered the search\n");
        return exit_code::module_not_found;
    }
    return exit_code::success;
}

int run_devices(const Cli_request &request)
{
    // The file's checks, once, before any device is asked.
    std::optional<SettingsFileReading> file;
    if (request.mode != Cli_request::Mode::save) {
        const std::optional<std::string> text = read_settings_file_told(request.file);
        if (!text)
            return exit_code::file_refused;
        file = read_settings_text(*text);
    }
    const bool serial = !request.serial_port.isEmpty();
    const bool many = request.all_modules || request.addresses.size() > 1;

    std::vector<std::unique_ptr<Device_run>> runs;
    const SettingsFileReading *reading = file ? &*file : nullptr;
    if (serial) {
        runs.push_back(std::make_unique<Device_run>(request, reading, false));
    } else {
        const QList<usr::Search_reply> answered = search_modules();
        QStringList addresses = request.addresses;
        if (request.all_modules) {
            QSet<QString> listed;
            for (const usr::Search_reply &module : answered) {
                if (!listed.contains(module.address)) {
                    listed.insert(module.address);
                    addresses << module.address;
                }
            }
            if (addresses.isEmpty()) {
                std::fprintf(stderr, "km-config: no module answered the search\n");
                if (request.json)
                    print(QString::fromUtf8(
                        QJsonDocument(
                            QJsonObject{{QStringLiteral("devices"), QJsonArray()},
                                        {QStringLiteral("exit_code"), exit_code::module_not_found}})
                            .toJson(QJsonDocument::Indented)));
                else if (request.mode == Cli_request::Mode::check)
                    print(QStringLiteral("0 of 0 devices agree\n"));
                else
                    print(QStringLiteral("0 of 0 devices applied\n"));
                return exit_code::module_not_found;
            }
        }
        // Of several answers from one address the last one counts.
        QHash<QString, const usr::Search_reply *> by_address;
        for (const usr::Search_reply &reply : answered)
            by_address.insert(reply.address, &reply);
        for (const QString &address : addresses) {
            auto run = std::make_unique<Device_run>(request, reading, many);
            run->address = address;
            if (const usr::Search_reply *reply = by_address.value(address))
                run->found = *reply;
            runs.push_back(std::move(run));
        }
    }

    QEventLoop loop;
    std::size_t pending = runs.size();
    for (const auto &run : runs) {
        run->on_done = [&] {
            if (--pending == 0)
                loop.quit();
        };
    }
    for (const auto &run : runs)
        run->start();
    if (pending > 0)
        loop.exec();

    int worst = exit_code::success;
    int good = 0;
    for (const auto &run : runs) {
        worst = std::max(worst, run->code);
        good += run->code == exit_code::success;
    }
    if (request.json) {
        QJsonArray devices;
        for (const auto &run : runs)
            devices.append(device_json(request, *run, reading));
        print(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices},
                                                          {QStringLiteral("exit_code"), worst}})
                                    .toJson(QJsonDocument::Indented)));
        return worst;
    }
    const bool check = request.mode == Cli_request::Mode::check;
    if (many || check) {
        for (const auto &run : runs) {
            QString line = (serial ? request.serial_port : run->address) + '\t' + run->outcome;
            if (check && !run->differences.empty()) {
                QStringList entries;
                for (const EntryDifference &d : run->differences)
                    entries << QString::fromStdString(d.entry);
                line += QStringLiteral(": ") + entries.join(QStringLiteral(", "));
            }
            print(line + '\t' + QString::number(run->code) + '\n');
        }
    }
    if (many)
        print(check ? QStringLiteral("%1 of %2 devices agree\n").arg(good).arg(runs.size())
                    : QStringLiteral("%1 of %2 devices applied\n").arg(good).arg(runs.size()));
    return worst;
}
