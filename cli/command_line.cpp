// The command line: --help, --version, and reading or applying settings files without a
// window.
#include "cli/command_line.h"

#include "cli/cli_runner.h"
#include "cli/exit_codes.h"
#include "link/queued_timer.h"
#include "log/event_log.h"
#include "platform/platform.h"
#include "usr/usr_notices.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

const char *const description =
    "Configuration utility for the KM sharing device.\n"
    "Without arguments it opens its window. With the options below it reads a device's\n"
    "settings into a settings file, applies one, or checks a device against one, with no\n"
    "window and no dialog; the messages the window would show go to standard error, one line\n"
    "each.\n"
    "\n"
    "Usage:\n"
    "  km-config\n"
    "      opens the window\n"
    "  km-config --serial PORT --save FILE\n"
    "  km-config --network ADDRESS --username U --password P --save FILE\n"
    "      reads the device into FILE\n"
    "  km-config --serial PORT --apply FILE [--json]\n"
    "  km-config --network A,B,...|all --username U --password P --apply FILE [--json]\n"
    "            [--expect N|A,B,MAC,...] [--keep-going] [--parallel N]\n"
    "      applies FILE in its two stages, reads each device again and compares; over\n"
    "      several modules (all: every module that answers) at once, with one line per\n"
    "      module and a count on standard output. Nothing is applied to any of them unless\n"
    "      every device was reached and read, or --keep-going is given\n"
    "  km-config --serial PORT|--network A,B,...|all --check FILE [--json] [...]\n"
    "      reads each device and compares it with FILE, sending nothing but the queries:\n"
    "      one line per device, and the exit code the apply would end with\n"
    "  km-config --discover [--json]\n"
    "      lists the modules that answer the search: address, name and MAC\n"
    "  --json with --save, --apply or --check: one JSON document on standard output,\n"
    "      {\"devices\": [{\"address\", \"name\", \"mac\" (or \"port\"), \"outcome\",\n"
    "      \"exit_code\", \"differences\": [{\"entry\", \"file\", \"device\"}], \"skipped\",\n"
    "      \"not_recognised\", \"held_back\" (when not applied because another device\n"
    "      failed)}], \"exit_code\"}, and with --expect \"expected\", \"answered\" and\n"
    "      \"missing\"\n"
    "\n"
    "Exit codes (a run over several devices ends with the most severe of theirs, in the\n"
    "order 5, 4, 6, 3):\n"
    "  0  success\n"
    "  1  not given here (the window ends with 1 at its fatal warnings, or when it cannot\n"
    "     start)\n"
    "  2  usage error\n"
    "  3  the settings file cannot be read (missing, not a regular file, unreadable),\n"
    "     is refused (larger than 64 KiB, or no setting line in it), or cannot be\n"
    "     written with --save; after --apply, and with --check: entries whose value is\n"
    "     not their label's command (or one the device's lists cannot take) are skipped,\n"
    "     not sent, or lines with none of the file's labels are not recognised (each on\n"
    "     standard error and in the event log); the entries sent agree with the device\n"
    "  4  the serial port cannot be opened, the module's relay cannot be reached, no\n"
    "     socket could be opened for the login, the device gives no usable answer within\n"
    "     10 s (on connecting or when read again after --apply), stage two did not run\n"
    "     within 5 s, or the link to the device closed between the two stages (stage two\n"
    "     is then not sent)\n"
    "  5  no module at the address (with --discover: no module answered; with --expect:\n"
    "     an expected module did not answer), the login was refused or not answered, or\n"
    "     the search could not run (UDP port 4242 held by another program)\n"
    "  6  the device's settings differ from the file after --apply, or with --check\n"
    "     (after --apply over several devices without --keep-going: a device that was\n"
    "     not applied because another failed, and differs)";

const char *const toolkit_help =
    "\n"
    "Window options of the toolkit, taken with one or two dashes (only without the\n"
    "options above):\n"
    "  -platform NAME, -platformpluginpath PATH, -platformtheme NAME, -plugin NAME,\n"
    "  -style NAME, -stylesheet FILE, -qwindowgeometry GEOMETRY, -qwindowicon ICON,\n"
    "  -qwindowtitle TITLE, -display DISPLAY, -session SESSION, -name NAME, -reverse,\n"
    "  -nograb, -dograb, -sync, -widgetcount\n";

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
    // The toolkit's own window options, with one dash or two, and whether a value follows.
    struct Toolkit_option
    {
        const char *name;
        bool value;
    };
    static const Toolkit_option toolkit_options[] = {{"platform", true},
                                                     {"platformpluginpath", true},
                                                     {"platformtheme", true},
                                                     {"plugin", true},
                                                     {"style", true},
                                                     {"stylesheet", true},
                                                     {"qwindowgeometry", true},
                                                     {"geometry", true},
                                                     {"qwindowicon", true},
                                                     {"qwindowtitle", true},
                                                     {"display", true},
                                                     {"session", true},
                                                     {"name", true},
                                                     {"reverse", false},
                                                     {"nograb", false},
                                                     {"dograb", false},
                                                     {"sync", false},
                                                     {"widgetcount", false}};
    // Anything else, an argument that is no option included, is for the command line, which
    // refuses what it does not know rather than opening the window without a word.
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-' || arg[1] == '\0')
            return true;
        const char *name = arg + (arg[1] == '-' ? 2 : 1);
        const char *equals = std::strchr(name, '=');
        const std::size_t length = equals ? std::size_t(equals - name) : std::strlen(name);
        const auto found = std::find_if(std::begin(toolkit_options), std::end(toolkit_options),
                                        [&](const Toolkit_option &option) {
                                            return std::strlen(option.name) == length &&
                                                   std::strncmp(name, option.name, length) == 0;
                                        });
        if (found == std::end(toolkit_options))
            return true;
        if (found->value && !equals)
            ++i; // its value
    }
    return false;
}

namespace {

// A MAC as 12 lowercase hex digits, from any case, with or without ':' or '-' between its
// bytes; empty when it is none.
QString mac_text(const QString &text)
{
    QString digits = text.toLower();
    static const QRegularExpression separated(QStringLiteral("^[0-9a-f]{2}([:-][0-9a-f]{2}){5}$"));
    if (separated.match(digits).hasMatch())
        digits.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    static const QRegularExpression plain(QStringLiteral("^[0-9a-f]{12}$"));
    return plain.match(digits).hasMatch() ? digits : QString();
}

// Dotted IPv4 text as the search reports addresses; empty when it is none.
QString ipv4_text(const QString &text)
{
    QHostAddress parsed;
    if (!parsed.setAddress(text) || parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return QString();
    return parsed.toString();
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
    // A run may keep timers for thousands of devices.
    use_timer_queue(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption help(
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Displays help on the options."));
    const QCommandLineOption help_all(
        QStringLiteral("help-all"),
        QStringLiteral("Displays help on the options and on the toolkit's window options."));
    parser.addOptions({help, help_all});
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
                       "sent but the queries. Ends with the exit code the apply would."),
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
    const QCommandLineOption expect(
        QStringLiteral("expect"),
        QStringLiteral("With --network all: the modules that must answer, as a count or a "
                       "comma-separated list of addresses and MACs; each one missing fails "
                       "(exit code 5)."),
        QStringLiteral("modules"));
    const QCommandLineOption keep_going(
        QStringLiteral("keep-going"),
        QStringLiteral("With --apply over several devices: apply to those that were reached "
                       "and read even when others were not."));
    const QCommandLineOption parallel(
        QStringLiteral("parallel"),
        QStringLiteral("Work at most <n> devices at once; the others wait their turn."),
        QStringLiteral("n"));
    const QList<QCommandLineOption> run_options = {serial, network, username,   password,
                                                   save,   apply,   check,      discover,
                                                   json,   expect,  keep_going, parallel};
    parser.addOptions(run_options);

    if (!parser.parse(app.arguments()))
        return usage_error(parser.errorText());
    if (parser.isSet(help) || parser.isSet(help_all)) {
        print(parser.helpText() +
              (parser.isSet(help_all) ? QString::fromLatin1(toolkit_help) : QString()));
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
    for (const QCommandLineOption &option : run_options) {
        if (given.count(option.names().first()) > 1)
            return usage_error(QStringLiteral("Each option may be given once."));
    }
    const int modes = int(parser.isSet(save)) + int(parser.isSet(apply)) + int(parser.isSet(check));
    if (parser.isSet(json) && !parser.isSet(discover) && modes == 0)
        return usage_error(
            QStringLiteral("--json goes with --discover, --save, --apply or --check."));
    if (parser.isSet(discover)) {
        for (const QCommandLineOption &option : run_options) {
            if (parser.isSet(option) && option.names() != discover.names() &&
                option.names() != json.names())
                return usage_error(QStringLiteral("--discover takes no other option but --json."));
        }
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
    const bool all = parser.isSet(network) && modules == QLatin1String("all");
    const bool many = all || modules.contains(QLatin1Char(','));
    QStringList addresses;
    if (parser.isSet(network) && !all) {
        for (const QString &item : modules.split(QLatin1Char(','))) {
            const QString trimmed = item.trimmed();
            if (trimmed.isEmpty())
                return usage_error(QStringLiteral("An empty address in the --network list."));
            const QString address = ipv4_text(trimmed);
            if (address.isEmpty())
                return usage_error(
                    QStringLiteral("--network: %1 is not an address (give IPv4 addresses such "
                                   "as 10.0.0.20, or all).")
                        .arg(trimmed));
            if (addresses.contains(address))
                return usage_error(QStringLiteral("Address %1 given twice.").arg(address));
            addresses << address;
        }
    }
    if (many && parser.isSet(save))
        return usage_error(QStringLiteral(
            "--save takes one device: a settings file holds one device's settings."));

    Cli_request request;
    if (parser.isSet(expect)) {
        if (!all)
            return usage_error(QStringLiteral("--expect goes with --network all."));
        const QString value = parser.value(expect).trimmed();
        // Twelve digits are a MAC, not a count.
        bool number = false;
        const int count = mac_text(value).isEmpty() ? value.toInt(&number) : 0;
        if (number && count < 1)
            return usage_error(QStringLiteral("--expect: give a count of at least 1."));
        if (number) {
            request.expect_count = count;
        } else {
            for (const QString &item : value.split(QLatin1Char(','))) {
                const QString trimmed = item.trimmed();
                QString name = ipv4_text(trimmed);
                if (name.isEmpty())
                    name = mac_text(trimmed);
                if (name.isEmpty())
                    return usage_error(QStringLiteral("--expect: %1 is neither an address nor a "
                                                      "MAC (give a count, or IPv4 addresses and "
                                                      "MACs such as d8:b0:4c:00:00:01).")
                                           .arg(trimmed));
                if (request.expect_names.contains(name))
                    return usage_error(QStringLiteral("--expect: %1 given twice.").arg(name));
                request.expect_names << name;
            }
        }
    }
    if (parser.isSet(keep_going) && !parser.isSet(apply))
        return usage_error(QStringLiteral("--keep-going goes with --apply."));
    if (parser.isSet(parallel)) {
        bool number = false;
        request.parallel = parser.value(parallel).toInt(&number);
        if (!number || request.parallel < 1)
            return usage_error(QStringLiteral("--parallel: give a number of at least 1."));
    }

    request.serial_port = parser.value(serial);
    request.addresses = addresses;
    request.all_modules = all;
    request.username = parser.value(username);
    request.password = parser.value(password);
    if (request.password == QLatin1String("-")) {
        QTextStream in(stdin);
        request.password = in.readLine();
    }
    request.json = parser.isSet(json);
    request.keep_going = parser.isSet(keep_going);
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
    set_log_keeps_content(true); // a window may be writing the same log
    open_log();
    const int code = run_devices(request);
    close_log();
    return code;
}
