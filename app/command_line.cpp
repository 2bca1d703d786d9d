// The command line: --help, --version, and reading or applying settings files without a
// window.
#include "app/command_line.h"

#include "app/cli_runner.h"
#include "device/event_log.h"
#include "platform/platform.h"
#include "usr/usr_notices.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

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
    "  km-config --serial PORT|--network A,B,...|all --check FILE [--json]\n"
    "      reads each device and compares it with FILE, sending nothing else: one line\n"
    "      per device, agrees or differs with the differing entries\n"
    "  --json with --save, --apply or --check: one JSON document on standard output,\n"
    "      {\"devices\": [{\"address\", \"name\", \"mac\" (or \"port\"), \"outcome\",\n"
    "      \"exit_code\", \"differences\": [{\"entry\", \"file\", \"device\"}], \"skipped\",\n"
    "      \"not_recognised\"}], \"exit_code\"}\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  not given here (the window's fatal warnings end it with 1)\n"
    "  2  usage error\n"
    "  3  the settings file cannot be read (missing, not a regular file, unreadable),\n"
    "     is refused (larger than 64 KiB, or no setting line in it), or cannot be\n"
    "     written with --save; after --apply: the file was applied, but entries whose\n"
    "     value is not their label's command (or one the device's lists cannot take)\n"
    "     were skipped, not sent, and are named on standard error, or lines with none\n"
    "     of the file's labels were not recognised (each on standard error and in the\n"
    "     event log); the entries sent agree with the device\n"
    "  4  the serial port cannot be opened, the module's relay cannot be reached, the\n"
    "     device gives no usable answer within 10 s (on connecting or when read again\n"
    "     after --apply), stage two did not run within 5 s, or the link to the device\n"
    "     closed between the two stages (stage two is then not sent)\n"
    "  5  no module at the address (with --discover: no module answered),\n"
    "     or the login was refused or not answered\n"
    "  6  the device's settings differ from the file after --apply, or with --check";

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

namespace {

// Every device of a run over many modules holds a socket.
void raise_open_file_limit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

} // namespace

int run_command_line(int argc, char *argv[])
{
    platform::attach_to_starting_console();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("km-config"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KM_VERSION));
    // The module protocol's notices are lines on standard error here.
    usr::set_notice_handler(nullptr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("Talk to the device on serial port <port> "
                                                   "(a name such as %1, or a path).")
                                        .arg(platform::example_port_name()),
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
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Read the device and compare it with settings file <file>; nothing is "
                       "sent but the queries."),
        QStringLiteral("file"));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("With --discover: the list as a JSON array. With --save, --apply or "
                       "--check: one JSON document with every device's outcome."));
    const QCommandLineOption username(QStringLiteral("username"),
                                      QStringLiteral("The module's username, with --network."),
                                      QStringLiteral("name"));
    const QCommandLineOption password(
        QStringLiteral("password"),
        QStringLiteral("The module's password, with --network; - reads it "
                       "from standard input, which keeps it out "
                       "of the process list."),
        QStringLiteral("password"));
    parser.addOptions({serial, network, username, password, save, apply, check, discover, json});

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
         {serial, network, username, password, save, apply, check, discover, json}) {
        if (given.count(option.names().first()) > 1)
            return usage_error(QStringLiteral("Each option may be given once."));
    }
    const int modes = int(parser.isSet(save)) + int(parser.isSet(apply)) + int(parser.isSet(check));
    if (parser.isSet(json) && !parser.isSet(discover) && modes == 0)
        return usage_error(
            QStringLiteral("--json goes with --discover, --save, --apply or --check."));
    if (parser.isSet(discover)) {
        for (const QCommandLineOption &option :
             {serial, network, username, password, save, apply, check})
            if (parser.isSet(option))
                return usage_error(QStringLiteral("--discover takes no other option but --json."));
        return print_discovered_modules(parser.isSet(json));
    }
    if (parser.isSet(serial) == parser.isSet(network))
        return usage_error(QStringLiteral(
            "Give the device's link: --serial PORT or --network ADDRESS (not both)."));
    if (parser.isSet(network) && (!parser.isSet(username) || !parser.isSet(password)))
        return usage_error(QStringLiteral("--network needs --username and --password."));
    if (parser.isSet(serial) && (parser.isSet(username) || parser.isSet(password)))
        return usage_error(QStringLiteral("--username and --password go with --network."));
    if (modes != 1)
        return usage_error(
            QStringLiteral("Give exactly one of --save FILE, --apply FILE and --check FILE."));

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
    } else if (parser.isSet(network) && !many) {
        addresses << modules.trimmed();
    }
    for (const QString &address : std::as_const(addresses)) {
        QHostAddress parsed;
        if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol)
            return usage_error(
                QStringLiteral("--network: %1 is not an address (give IPv4 addresses such as "
                               "10.0.0.20, or all).")
                    .arg(address));
    }
    if (many && parser.isSet(save))
        return usage_error(QStringLiteral(
            "--save takes one device: a settings file holds one device's settings."));

    Cli_request request;
    request.serial_port = parser.value(serial);
    request.addresses = addresses;
    request.all_modules = modules == QLatin1String("all");
    request.username = parser.value(username);
    request.password = parser.value(password);
    if (request.password == QLatin1String("-")) {
        QTextStream in(stdin);
        request.password = in.readLine();
    }
    request.json = parser.isSet(json);
    if (parser.isSet(save)) {
        request.mode = Cli_request::Mode::save;
        request.file = parser.value(save);
    } else if (parser.isSet(check)) {
        request.mode = Cli_request::Mode::check;
        request.file = parser.value(check);
    } else {
        request.mode = Cli_request::Mode::apply;
        request.file = parser.value(apply);
    }
    raise_open_file_limit();
    set_log_keeps_content(true); // a window may be writing the same log
    open_log();
    const int code = run_devices(request);
    close_log();
    return code;
}
