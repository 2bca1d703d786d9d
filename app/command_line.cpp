// The command line: --help, --version, and reading or applying settings files without a
// window.
#include "app/command_line.h"

#include "app/event_log.h"
#include "app/km_configuration_tool.h"
#include "app/many_devices.h"
#include "app/messages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

const char *const description =
    "Configuration utility for the KM sharing device.\n"
    "Without options it opens its window. With the options below it reads a device's\n"
    "settings into a settings file, or applies one, with no window and no dialog; the\n"
    "messages the window would show go to standard error, one line each.\n"
    "\n"
    "  km-config --discover [--json]\n"
    "      lists the modules that answer the search: address, name and MAC\n"
    "  km-config --network A,B,...|all --apply FILE --username U --password P\n"
    "      applies FILE to the devices behind those modules (all: every module that\n"
    "      answers) at once; one line per module and a count on standard output, and\n"
    "      the largest exit code of the devices that failed\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  the program stopped at a fatal warning, as in a normal run\n"
    "  2  usage error\n"
    "  3  the settings file cannot be read, is refused, or cannot be written;\n"
    "     after --apply, entries of the file were skipped or lines not recognised\n"
    "  4  the port cannot be opened, the device gives no usable answer in time,\n"
    "     or the link closed before the second stage\n"
    "  5  no module at the address (with --discover: no module answered),\n"
    "     or the login was refused or not answered\n"
    "  6  the device's settings differ from the file after --apply";

void print(const QString &text)
{
    std::fprintf(stdout, "%s", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

int usage_error(const QString &text)
{
    std::fprintf(stderr, "%s\nTry 'km-config --help'.\n", text.toLocal8Bit().constData());
    return exit_code::usage;
}

} // namespace

bool command_line_requested(int argc, char *argv[])
{
    // The toolkit's own window options, which it also takes with two dashes.
    static const char *const toolkit_options[] = {
        "--platform", "--platformtheme",   "--style",   "--stylesheet",
        "--reverse",  "--qwindowgeometry", "--display", "--session"};
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "-v") == 0 ||
            std::strcmp(arg, "-?") == 0)
            return true;
        if (std::strncmp(arg, "--", 2) != 0)
            continue;
        const bool toolkit = std::any_of(
            std::begin(toolkit_options), std::end(toolkit_options), [arg](const char *option) {
                const std::size_t n = std::strlen(option);
                return std::strncmp(arg, option, n) == 0 && (arg[n] == '\0' || arg[n] == '=');
            });
        if (!toolkit)
            return true;
    }
    return false;
}

int run_command_line(QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("Talk to the device on serial port <port> "
                                                   "(a name such as ttyS0, or a path)."),
                                    QStringLiteral("port"));
    const QCommandLineOption save(QStringLiteral("save"),
                                  QStringLiteral("Read the device's settings into <file>."),
                                  QStringLiteral("file"));
    const QCommandLineOption apply(
        QStringLiteral("apply"),
        QStringLiteral("Apply settings file <file> to the device, then read the device again "
                       "and compare."),
        QStringLiteral("file"));
    const QCommandLineOption network(
        QStringLiteral("network"),
        QStringLiteral("Talk to the device through the module at <address> (found with the "
                       "discovery search; its IP settings are not changed). A comma-separated "
                       "list of addresses, or all, applies to several devices at once."),
        QStringLiteral("address"));
    const QCommandLineOption discover(
        QStringLiteral("discover"),
        QStringLiteral("List the modules that answer the search, one line each: address, name "
                       "and MAC, tab-separated."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("With --discover: the list as a JSON array."));
    const QCommandLineOption username(QStringLiteral("username"),
                                      QStringLiteral("The module's username, with --network."),
                                      QStringLiteral("name"));
    const QCommandLineOption password(
        QStringLiteral("password"),
        QStringLiteral("The module's password, with --network; - reads it "
                       "from standard input, which keeps it out "
                       "of the process list."),
        QStringLiteral("password"));
    parser.addOptions({serial, network, username, password, save, apply, discover, json});

    if (!parser.parse(app.arguments()))
        return usage_error(parser.errorText());
    if (parser.isSet(help)) {
        print(parser.helpText());
        return exit_code::success;
    }
    if (parser.isSet(version)) {
        print(QStringLiteral("%1 %2\n").arg(app.applicationName(), app.applicationVersion()));
        return exit_code::success;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage_error(QStringLiteral("Unexpected argument: ") +
                           parser.positionalArguments().first());
    const QStringList given = parser.optionNames(); // an option given twice is listed twice
    for (const QCommandLineOption &option :
         {serial, network, username, password, save, apply, discover, json}) {
        if (given.count(option.names().first()) > 1)
            return usage_error(QStringLiteral("Each option may be given once."));
    }
    if (parser.isSet(json) && !parser.isSet(discover))
        return usage_error(QStringLiteral("--json goes with --discover."));
    if (parser.isSet(discover)) {
        for (const QCommandLineOption &option : {serial, network, username, password, save, apply})
            if (parser.isSet(option))
                return usage_error(QStringLiteral("--discover takes no other option but --json."));
        set_messages_to_stderr(true);
        return print_discovered_modules(parser.isSet(json));
    }
    if (parser.isSet(serial) == parser.isSet(network))
        return usage_error(QStringLiteral(
            "Give the device's link: --serial PORT or --network ADDRESS (not both)."));
    if (parser.isSet(network) && (!parser.isSet(username) || !parser.isSet(password)))
        return usage_error(QStringLiteral("--network needs --username and --password."));
    if (parser.isSet(serial) && (parser.isSet(username) || parser.isSet(password)))
        return usage_error(QStringLiteral("--username and --password go with --network."));
    if (parser.isSet(save) == parser.isSet(apply))
        return usage_error(QStringLiteral("Give exactly one of --save FILE and --apply FILE."));

    // Several modules: a comma-separated list, or every module that answers.
    const QString modules = parser.value(network);
    const bool many = modules == QLatin1String("all") || modules.contains(QLatin1Char(','));
    QStringList addresses;
    if (many && modules != QLatin1String("all")) {
        for (const QString &address : modules.split(QLatin1Char(','))) {
            const QString trimmed = address.trimmed();
            if (trimmed.isEmpty())
                return usage_error(QStringLiteral("An empty address in the --network list."));
            if (addresses.contains(trimmed))
                return usage_error(QStringLiteral("Address %1 given twice.").arg(trimmed));
            addresses << trimmed;
        }
    }
    if (many && parser.isSet(save))
        return usage_error(QStringLiteral(
            "--save takes one device: a settings file holds one device's settings."));

    set_messages_to_stderr(true);
    set_log_keeps_content(true); // a window may be writing the same log
    KM_Configuration_Tool_Quorin::UnattendedLink link;
    link.serial_port = parser.value(serial);
    link.address = parser.value(network);
    link.username = parser.value(username);
    link.password = parser.value(password);
    if (link.password == QLatin1String("-")) {
        QTextStream in(stdin);
        link.password = in.readLine();
    }
    if (many)
        return apply_to_many_devices(addresses, link.username, link.password, parser.value(apply));
    KM_Configuration_Tool_Quorin window(KM_Configuration_Tool_Quorin::Unattended{});
    if (parser.isSet(save))
        return window.save_settings_unattended(link, parser.value(save));
    return window.apply_settings_unattended(link, parser.value(apply));
}
