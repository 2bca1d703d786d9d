// km-sim: a stand-in for the KM device on a pseudo-terminal (and, with --usr, behind simulated
// network modules), driven by tests through a local control socket.
#include "control/control_protocol.h"
#include "control/control_server.h"
#include "device/km_device.h"
#include "device/reply_shaper.h"
#include "serial/pty_port.h"

#include "usr/usr_modules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace km_sim;

namespace {

int signal_fds[2] = {-1, -1};

void on_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signal_fds[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so that sockets and files are cleaned up normally.
bool quit_on_signals(QCoreApplication *app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_fds) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signal_fds[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, &QCoreApplication::quit);
    struct sigaction action
    {
    };
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGINT, &action, nullptr) == 0;
}

// Readers poll for the file; the rename makes it appear complete or not at all.
bool write_ready_file(const QString &path, const QByteArray &content, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        *error = path + ": " + file.errorString();
        return false;
    }
    return true;
}

// A device behind one module, with the module's index in the control requests.
struct ModuleDevice
{
    KmDevice device;
    ReplyShaper shaper;
    ControlProtocol protocol{&device, &shaper};
};

// "device <n> <request>" goes to module n's own device; "reset" and "clear" reach every
// device; anything else goes to the shared device or the network side.
QByteArray control_request(const QByteArray &line, ControlProtocol &shared,
                           const std::vector<std::unique_ptr<ModuleDevice>> &module_devices)
{
    const QByteArray request = line.trimmed();
    if (request.startsWith("device ")) {
        const QByteArray rest = request.mid(7).trimmed();
        const qsizetype space = rest.indexOf(' ');
        bool number = false;
        const int n = rest.left(space).toInt(&number);
        if (!number || space < 0)
            return "err usage: device <n> <request>";
        if (n < 0 || n >= int(module_devices.size()))
            return "err no device of its own at module " + rest.left(space) +
                   " (start km-sim with --device-per-module)";
        return module_devices[n]->protocol.handle(rest.mid(space + 1));
    }
    if (request == "reset" || request == "clear") {
        for (const auto &own : module_devices)
            own->protocol.handle(request);
    }
    return shared.handle(line);
}

int fail(const QString &message)
{
    std::fprintf(stderr, "km-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("km-sim");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Simulated KM device. Without --serial-path or --usr it opens a pseudo-terminal.");
    parser.addHelpOption();
    const QCommandLineOption serial_option("serial", "Open a new pseudo-terminal for the program.");
    const QCommandLineOption path_option("serial-path", "Use this pseudo-terminal slave instead.",
                                         "PATH");
    const QCommandLineOption control_option("control", "Listen for test control here.", "PATH");
    const QCommandLineOption ready_option(
        "ready-file", "When ready, write pty=... and control=... lines here.", "PATH");
    const QCommandLineOption usr_option("usr", "Simulate a network module (repeatable).", "SPEC");
    const QCommandLineOption usr_bulk_option(
        "usr-bulk", "Simulate COUNT network modules on consecutive addresses (repeatable).",
        "COUNT[,SPEC]");
    const QCommandLineOption fault_option(
        "fault",
        "A fault as the control request takes it, e.g. \"split 3 50\" (repeatable; "
        "commas may stand for blanks).",
        "SPEC");
    const QCommandLineOption own_devices_option(
        "device-per-module",
        "Give every module (--usr, then --usr-bulk) a simulated device of its own behind its "
        "port 23 (control: \"device <n> <request>\").");
    const QCommandLineOption crlf_option("crlf", "End reply lines with CR LF.");
    const QCommandLineOption orphan_option("die-with-parent",
                                           "Quit when the process that started km-sim ends.");
    parser.addOptions({serial_option, path_option, control_option, ready_option, usr_option,
                       usr_bulk_option, fault_option, own_devices_option, crlf_option,
                       orphan_option});
    parser.process(app);

    if (!quit_on_signals(&app))
        return fail("cannot install signal handlers");
    // A runner killed outright must not leave the simulator behind.
    if (parser.isSet(orphan_option)) {
        const pid_t parent = ::getppid();
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            return fail("parent gone");
    }

    KmDevice device;
    ReplyShaper shaper;
    QObject::connect(&device, &KmDevice::reply, &shaper, &ReplyShaper::send_reply);

    QString error;
    QByteArray fault_error;
    QStringList faults = parser.values(fault_option);
    if (parser.isSet(crlf_option))
        faults << "crlf on";
    for (QString fault : faults) {
        if (!shaper.set_fault(fault.replace(',', ' ').toUtf8(), &fault_error))
            return fail(QString::fromUtf8(fault_error));
    }

    const QStringList usr_specs = parser.values(usr_option);
    const QStringList usr_bulk_specs = parser.values(usr_bulk_option);
    std::unique_ptr<PtyPort> port;
    QByteArray hangup_after; // "hangup <command>": the command that closes the serial line
    if (parser.isSet(serial_option) || parser.isSet(path_option) ||
        (usr_specs.isEmpty() && usr_bulk_specs.isEmpty())) {
        port = std::make_unique<PtyPort>();
        const bool opened = parser.isSet(path_option)
                                ? port->open_path(parser.value(path_option), &error)
                                : port->open_own(&error);
        if (!opened)
            return fail(error);
        QObject::connect(port.get(), &PtyPort::received, &device,
                         [&device, &port, &hangup_after](const QByteArray &bytes) {
                             const qsizetype before = device.command_record().size();
                             device.receive(KmDevice::Source::serial, bytes);
                             if (hangup_after.isEmpty() ||
                                 !device.command_record().mid(before).contains(hangup_after))
                                 return;
                             hangup_after.clear();
                             // Not inside the port's own read handler.
                             QTimer::singleShot(0, port.get(), [&port] {
                                 QString why;
                                 if (!port->hang_up(&why))
                                     std::fprintf(stderr, "km-sim: %s\n", qPrintable(why));
                                 else
                                     std::printf("km-sim: serial %s\n", qPrintable(port->path()));
                                 std::fflush(stdout);
                             });
                         });
        QObject::connect(&shaper, &ReplyShaper::output, port.get(), &PtyPort::write);
        std::printf("km-sim: serial %s\n", qPrintable(port->path()));
    }

    ControlProtocol::UsrHandler usr_handler;
    std::unique_ptr<UsrModules> modules;
    std::vector<std::unique_ptr<ModuleDevice>> module_devices;
    if (!usr_specs.isEmpty() || !usr_bulk_specs.isEmpty()) {
        modules = std::make_unique<UsrModules>();
        if (parser.isSet(own_devices_option)) {
            modules->set_module_device_input([&module_devices](int n, const QByteArray &bytes) {
                if (n >= 0 && n < int(module_devices.size()))
                    module_devices[n]->device.receive(KmDevice::Source::network, bytes);
            });
        } else {
            modules->set_device_input([&device](const QByteArray &bytes) {
                device.receive(KmDevice::Source::network, bytes);
            });
            QObject::connect(
                &shaper, &ReplyShaper::output, modules.get(),
                [&modules](const QByteArray &chunk) { modules->device_output(chunk); });
        }
        if (!modules->start(usr_specs, usr_bulk_specs, &error))
            return fail(error);
        if (parser.isSet(own_devices_option)) {
            for (int n = 0; n < modules->relaying_count(); ++n) {
                module_devices.push_back(std::make_unique<ModuleDevice>());
                ModuleDevice &own = *module_devices.back();
                QObject::connect(&own.device, &KmDevice::reply, &own.shaper,
                                 &ReplyShaper::send_reply);
                QObject::connect(&own.shaper, &ReplyShaper::output, modules.get(),
                                 [&modules, n](const QByteArray &chunk) {
                                     modules->module_device_output(n, chunk);
                                 });
            }
        }
        usr_handler = [&modules](const QByteArray &line) {
            return modules->control(line);
        };
    }

    ControlProtocol protocol(&device, &shaper, usr_handler);
    ControlServer control([&](const QByteArray &line) -> QByteArray {
        const QByteArray request = line.trimmed();
        if (request == "pty")
            return port ? "ok " + port->path().toLocal8Bit() : "err no serial line";
        if (request.startsWith("hangup ")) {
            if (!port)
                return "err no serial line";
            hangup_after = request.mid(7).trimmed();
            return "ok";
        }
        if (request == "reset")
            hangup_after.clear();
        return control_request(line, protocol, module_devices);
    });
    const QString control_path = parser.value(control_option);
    if (!control_path.isEmpty()) {
        if (!control.listen(control_path, &error))
            return fail(error);
        std::printf("km-sim: control %s\n", qPrintable(control_path));
    }

    const QString ready_path = parser.value(ready_option);
    if (!ready_path.isEmpty()) {
        QByteArray ready;
        if (port)
            ready += "pty=" + port->path().toLocal8Bit() + '\n';
        if (!control_path.isEmpty())
            ready += "control=" + control_path.toLocal8Bit() + '\n';
        if (!write_ready_file(ready_path, ready, &error))
            return fail(error);
    }
    std::fflush(stdout);

    const int code = app.exec();
    if (!ready_path.isEmpty())
        QFile::remove(ready_path);
    return code;
}
