// Command-line runs over several modules: one search for all of them, then a login and a
// main window (unattended) per module, all running side by side on the event loop.
#include "app/many_devices.h"

#include "app/command_line.h"
#include "app/km_configuration_tool.h"
#include "settingsfile/settings_file.h"
#include "usr/usr_frames.h"
#include "usr/usr_searcher.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// As the module client's login: each attempt waits this long for its reply. A module that
// answered the search but gives no decisive reply within the attempts fails on its own.
constexpr int login_wait_ms = 500;
constexpr int max_login_attempts = 10;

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
    QString address;
    QString name;
    QString mac_hex;
    int interface_index = 0; // where the reply came in; the login leaves by it
};

// The search of the module list; of identical answers the one received last stays, as in
// the list.
class Module_list_search : public USR_searcher
{
public:
    QList<Module_answer> modules()
    {
        QList<Module_answer> found;
        if (search_USR_in_network() != 1)
            return found;
        for (qsizetype i = 0; i < replies.size(); ++i) {
            const QByteArray reply = usr::from_hex(replies[i]);
            found.append({senders[i].toString(),
                          usr::decode_name(usr::search_reply_name_field(reply)),
                          usr::to_hex(usr::search_reply_mac(reply)), reply_interfaces.value(i)});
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
};

// One module's login on a socket of its own, driven by readyRead and a timer.
class Module_login
{
public:
    enum class Result { accepted, refused, no_answer };

    Module_login(const Module_answer &module, const QString &username, const QString &password,
                 std::function<void(Result)> done)
        : module(module), username(username), password(password), done(std::move(done))
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &socket, [this] { attempt(); });
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] { read_replies(); });
    }

    void start()
    {
        if (!socket.bind(QHostAddress::AnyIPv4, 0))
            return finish(Result::no_answer);
        try {
            frame = usr::login_frame(usr::from_hex(module.mac_hex), username, password);
        } catch (const std::exception &) {
            return finish(Result::refused); // credentials that do not fit the frame
        }
        attempt();
    }

private:
    void attempt()
    {
        if (attempts++ == max_login_attempts)
            return finish(Result::no_answer);
        QNetworkDatagram datagram(frame, QHostAddress(QHostAddress::Broadcast), usr::config_port);
        if (module.interface_index > 0)
            datagram.setInterfaceIndex(uint(module.interface_index));
        socket.writeDatagram(datagram);
        timer.start(login_wait_ms);
    }

    void read_replies()
    {
        while (!finished && socket.hasPendingDatagrams()) {
            const qsizetype size = socket.receiveDatagram().data().size();
            if (size == usr::login_refused_size)
                finish(Result::refused);
            else if (size == usr::login_accepted_size)
                finish(Result::accepted);
        }
    }

    void finish(Result result)
    {
        if (finished)
            return;
        finished = true;
        timer.stop();
        socket.close();
        // Not from inside the call that started it.
        QTimer::singleShot(0, &timer, [this, result] { done(result); });
    }

    const Module_answer module;
    const QString username;
    const QString password;
    std::function<void(Result)> done;
    QByteArray frame;
    QUdpSocket socket;
    QTimer timer;
    int attempts = 0;
    bool finished = false;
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
    std::unique_ptr<Module_login> login;
    std::unique_ptr<KM_Configuration_Tool_Quorin> window;
};

} // namespace

int print_discovered_modules(bool json)
{
    Module_list_search search;
    const QList<Module_answer> modules = search.modules();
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

    Module_list_search search;
    const QList<Module_answer> answered = search.modules();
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
        r->login = std::make_unique<Module_login>(
            *r->module, username, password, [&, r](Module_login::Result result) {
                if (result == Module_login::Result::refused) {
                    progress(QStringLiteral("login to the module at %1 refused").arg(r->address));
                    return finish(*r, exit_code::module_not_found, QStringLiteral("login refused"));
                }
                if (result == Module_login::Result::no_answer) {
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
        r->login->start();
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
