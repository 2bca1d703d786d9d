// Command-line runs over several modules: one search for all of them, then a login and a
// main window (unattended) per module, all running side by side on the event loop.
#include "app/many_devices.h"

#include "app/command_line.h"
#include "app/km_configuration_tool.h"
#include "settingsfile/settings_file.h"
#include "usr/usr_configurator.h"
#include "usr/usr_frames.h"
#include "usr/usr_searcher.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A module that answered the search but gives no decisive login reply within this fails on
// its own; the login itself waits 500 ms for each attempt's reply.
constexpr int login_limit_ms = 5000;

void progress(const QString &text)
{
    std::fprintf(stderr, "km-config: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void print(const QString &text)
{
    std::fprintf(stdout, "%s", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

struct Module_answer
{
    QString address; // the reply's sender
    QString name;
    QString mac_hex;
    QString reply_hex;
    int interface_index = 0; // where the reply came in; the login leaves by it
};

// One search as the module list makes it; of identical answers the one received last stays,
// as in the list.
QList<Module_answer> search_modules()
{
    USR_searcher search;
    QEventLoop loop;
    QObject::connect(&search, &USR_searcher::search_finished, &loop, &QEventLoop::quit);
    search.search_USR_in_network();
    loop.exec();
    const QStringList replies = search.get_replies();
    const QList<QHostAddress> senders = search.get_senders();
    const QList<int> interfaces = search.get_reply_interfaces();
    QList<Module_answer> found;
    for (qsizetype i = 0; i < replies.size(); ++i) {
        // The search keeps only whole replies, so every field is there.
        const QByteArray reply = usr::from_hex(replies[i]);
        found.append({senders.value(i).toString(),
                      usr::decode_name(usr::search_reply_name_field(reply)),
                      usr::to_hex(usr::search_reply_mac(reply)), replies[i], interfaces.value(i)});
    }
    QSet<QString> seen;
    for (qsizetype i = found.size() - 1; i >= 0; --i) {
        const QString key = found[i].address + '\t' + found[i].name + '\t' + found[i].mac_hex;
        if (seen.contains(key))
            found.removeAt(i);
        else
            seen.insert(key);
    }
    return found;
}

// The client for a module the run's one search found: it logs in on a socket of its own
// without searching again, so that the logins of several modules run at once.
class Found_module : public USR_configurator
{
public:
    Found_module(const Module_answer &module, const QString &username, const QString &password)
        : USR_configurator(usr::search_reply_ip(usr::from_hex(module.reply_hex)), username,
                           password)
    {
        replies = QStringList{module.reply_hex};
        senders = QList<QHostAddress>{QHostAddress(module.address)};
        reply_interfaces = QList<int>{module.interface_index};
        take_module_data();
    }

    void log_in() { try_login(username, password, login_limit_ms); }
};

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

// One device of the run.
struct Device_run
{
    QString address;
    std::optional<Module_answer> module;
    int code = -1;
    QString outcome;
    std::unique_ptr<Found_module> client;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
};

} // namespace

int print_discovered_modules(bool json)
{
    const QList<Module_answer> modules = search_modules();
    if (json) {
        QJsonArray list;
        for (const Module_answer &module : modules)
            list.append(QJsonObject{{QStringLiteral("address"), module.address},
                                    {QStringLiteral("name"), module.name},
                                    {QStringLiteral("mac"), module.mac_hex}});
        print(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
    } else {
        for (const Module_answer &module : modules)
            print(module.address + '\t' + module.name + '\t' + module.mac_hex + '\n');
    }
    if (modules.isEmpty()) {
        progress(QStringLiteral("no module answered the search"));
        return exit_code::module_not_found;
    }
    return exit_code::success;
}

int apply_to_many_devices(const QStringList &addresses, const QString &username,
                          const QString &password, const QString &file)
{
    // The loader's own checks, once, before any module is asked.
    SettingsFile check;
    check.load_path = file;
    if (!check.read_file())
        return exit_code::file_refused;

    const QList<Module_answer> answered = search_modules();
    std::vector<std::unique_ptr<Device_run>> runs;
    const auto add_run = [&](const QString &address) {
        auto run = std::make_unique<Device_run>();
        run->address = address;
        const QHostAddress wanted(address);
        // Of several answers from one address the last one counts, as for one module.
        for (const Module_answer &module : answered) {
            if (QHostAddress(module.address).isEqual(wanted, QHostAddress::ConvertV4MappedToIPv4))
                run->module = module;
        }
        runs.push_back(std::move(run));
    };
    if (addresses.isEmpty()) {
        QSet<QString> seen;
        for (const Module_answer &module : answered) {
            if (!seen.contains(module.address)) {
                seen.insert(module.address);
                add_run(module.address);
            }
        }
        if (runs.empty()) {
            progress(QStringLiteral("no module answered the search"));
            print(QStringLiteral("0 of 0 devices applied\n"));
            return exit_code::module_not_found;
        }
    } else {
        for (const QString &address : addresses)
            add_run(address);
    }

    QEventLoop loop;
    int pending = int(runs.size());
    const auto finish = [&](Device_run &run, int code, const QString &outcome) {
        run.code = code;
        run.outcome = outcome;
        if (--pending == 0)
            loop.quit();
    };
    for (const auto &run : runs) {
        Device_run *const r = run.get();
        if (!r->module) {
            progress(QStringLiteral("no module answers at %1").arg(r->address));
            finish(*r, exit_code::module_not_found, QStringLiteral("no module answers"));
            continue;
        }
        r->client = std::make_unique<Found_module>(*r->module, username, password);
        QObject::connect(
            r->client.get(), &USR_configurator::login_finished, r->client.get(),
            [&, r](USR_configurator::Login result) {
                if (result == USR_configurator::Login::refused) {
                    progress(QStringLiteral("login to the module at %1 refused").arg(r->address));
                    return finish(*r, exit_code::module_not_found, QStringLiteral("login refused"));
                }
                if (result == USR_configurator::Login::no_answer) {
                    progress(QStringLiteral("no answer to the login at %1").arg(r->address));
                    return finish(*r, exit_code::module_not_found,
                                  QStringLiteral("no answer to the login"));
                }
                KM_Configuration_Tool_Quorin::UnattendedLink link;
                link.address = r->address;
                link.username = username;
                link.password = password;
                link.one_of_many = true;
                r->window = std::make_unique<KM_Configuration_Tool_Quorin>(
                    KM_Configuration_Tool_Quorin::Unattended{});
                r->window->start_applying_unattended(
                    link, file, [&, r](int code) { finish(*r, code, outcome_text(code)); });
            });
        r->client->log_in();
    }
    if (pending > 0)
        loop.exec();

    int applied = 0;
    int worst = exit_code::success;
    for (const auto &run : runs) {
        print(QStringLiteral("%1\t%2\t%3\n").arg(run->address, run->outcome).arg(run->code));
        if (run->code == exit_code::success)
            ++applied;
        worst = std::max(worst, run->code);
    }
    print(QStringLiteral("%1 of %2 devices applied\n").arg(applied).arg(runs.size()));
    return worst;
}
