#include "cli/cli_runner.h"

#include "cli/cli_report.h"
#include "cli/exit_codes.h"
#include "cli/fleet_run.h"
#include "log/event_log.h"
#include "settingsfile/settings_document.h"
#include "usr/module_protocol.h"
#include "usr/usr_notices.h"

#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>
#include <optional>

namespace {

void print(const QString &text)
{
    std::fprintf(stdout, "%s", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

void progress_line(const QString &text)
{
    std::fprintf(stderr, "km-config: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The loader's checks; the file's text, or nothing with the reason told.
std::optional<std::string> read_settings_file_told(const QString &path)
{
    SettingsFileContent content = read_settings_file(path);
    if (!content.text) {
        write_log_line(content.refusal.toStdString());
        std::fprintf(stderr, "%s\n", content.refusal.toLocal8Bit().constData());
    }
    return std::move(content.text);
}

struct Search_result
{
    QList<usr::Search_reply> replies;
    QString unavailable; // why no search could be made
};

Search_result search_modules()
{
    usr::Module_search search;
    Search_result result;
    QEventLoop loop;
    QObject::connect(&search, &usr::Module_search::failed, &loop,
                     [](const QString &reason) { usr::notify(usr::Notice_kind::failure, reason); });
    // Only a wait for the port is news; the search itself takes its 1.5 s quietly.
    QObject::connect(&search, &usr::Module_search::progress, &loop, [](const QString &text) {
        if (text != QStringLiteral("Searching for modules…"))
            progress_line(text);
    });
    QObject::connect(&search, &usr::Module_search::port_unavailable, &loop,
                     [&](const QString &reason) { result.unavailable = reason; });
    QObject::connect(&search, &usr::Module_search::finished, &loop,
                     [&](const QList<usr::Search_reply> &replies) {
                         result.replies = replies;
                         loop.quit();
                     });
    search.start();
    loop.exec();
    if (!result.unavailable.isEmpty())
        progress_line(result.unavailable);
    return result;
}

// Every module that answered, and those expected and missing, in the order they answered.
std::vector<Device_target> every_module(const Cli_request &request,
                                        const QList<usr::Search_reply> &answered,
                                        Run_report &report)
{
    std::vector<Device_target> targets;
    QSet<QString> listed;
    QSet<QString> seen; // addresses and MACs that answered
    for (const usr::Search_reply &module : answered) {
        seen.insert(module.mac_hex);
        seen.insert(module.address);
        // Of several answers from one address the last one counts.
        if (listed.contains(module.address)) {
            for (Device_target &target : targets) {
                if (target.address == module.address)
                    target.found = module;
            }
            continue;
        }
        listed.insert(module.address);
        targets.push_back({QString(), module.address, module, QString()});
    }
    report.answered = int(listed.size());
    report.expected_count = request.expect_count;
    report.expected_names = request.expect_names;
    for (const QString &name : request.expect_names) {
        if (seen.contains(name))
            continue;
        report.missing << name;
        const bool mac = !name.contains(QLatin1Char('.'));
        targets.push_back(
            {QString(), mac ? QString() : name, std::nullopt, mac ? name : QString()});
    }
    if (report.answered < request.expect_count)
        progress_line(QStringLiteral("%1 modules answered the search, %2 expected")
                          .arg(report.answered)
                          .arg(request.expect_count));
    return targets;
}

} // namespace

int print_discovered_modules(bool json)
{
    const Search_result search = search_modules();
    const QList<usr::Search_reply> &modules = search.replies;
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
        if (search.unavailable.isEmpty())
            progress_line(QStringLiteral("no module answered the search"));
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

    Run_report report;
    report.mode = request.mode == Cli_request::Mode::save    ? Run_mode::save
                  : request.mode == Cli_request::Mode::check ? Run_mode::check
                                                             : Run_mode::apply;
    report.many = request.all_modules || request.addresses.size() > 1;
    report.json = request.json;

    if (!request.serial_port.isEmpty()) {
        report.targets.push_back({request.serial_port, QString(), std::nullopt, QString()});
    } else {
        const Search_result search = search_modules();
        if (request.all_modules) {
            report.targets = every_module(request, search.replies, report);
            if (report.targets.empty() && search.unavailable.isEmpty())
                progress_line(QStringLiteral("no module answered the search"));
        } else {
            // Of several answers from one address the last one counts.
            QHash<QString, const usr::Search_reply *> by_address;
            for (const usr::Search_reply &reply : search.replies)
                by_address.insert(reply.address, &reply);
            for (const QString &address : request.addresses) {
                std::optional<usr::Search_reply> found;
                if (const usr::Search_reply *reply = by_address.value(address))
                    found = *reply;
                report.targets.push_back({QString(), address, found, QString()});
            }
        }
    }

    Run_settings settings;
    settings.mode = report.mode;
    settings.save_file = request.mode == Cli_request::Mode::save ? request.file : QString();
    settings.file = file ? &*file : nullptr;
    settings.username = request.username;
    settings.password = request.password;
    settings.named_lines = report.many;
    Fleet_options options;
    options.keep_going = request.keep_going;
    options.parallel = request.parallel;
    report.outcomes = run_fleet(report.targets, settings, options);
    return print_run_report(report);
}
