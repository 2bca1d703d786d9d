// km-config run from the command line against the simulated device: --save writes the file
// that the window would, --apply replays it in two stages and verifies, and every failure
// ends with its own exit code and a message, in bounded time.
#include "support/program_run.h"
#include "support/sample_settings.h"
#include "support/sim_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

using Commands = QList<QByteArray>;

// The simulated module of this test (see tests/CMakeLists.txt).
const QString module_address = QStringLiteral("10.99.0.20");

// "(see the event log: PATH)", as the program run with this test's home says it.
QString see_the_event_log()
{
    return QStringLiteral("(see the event log: %1/KM_log.txt)")
        .arg(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void information_and_usage_data();
    void information_and_usage();
    void save_then_apply_after_factory_reset_data();
    void save_then_apply_after_factory_reset();
    void failures_data();
    void failures();
    void apply_names_what_the_device_changed_data();
    void apply_names_what_the_device_changed();
    void apply_sends_only_the_entries_the_file_holds_data();
    void apply_sends_only_the_entries_the_file_holds();
    void no_platform_plugin_data();
    void no_platform_plugin();
    void check_data();
    void check();
    void check_predicts_the_apply_data();
    void check_predicts_the_apply();
    // Last: the simulator's serial line is replaced on the way.
    void apply_reports_a_link_closed_between_stages();

private:
    QString port() const { return qEnvironmentVariable("KM_SERIAL_PORT"); }

    SimClient sim;
    QTemporaryDir dir;
};

void TestCommandLine::initTestCase()
{
    // The program opens the port it is given: only ever the simulator's, inside the
    // namespace that scripts/ns-run makes.
    if (qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1"))
        QFAIL("not inside scripts/ns-run: refusing to open a serial port");
    QVERIFY(!port().isEmpty());
    QVERIFY(QFile::exists(qEnvironmentVariable("KM_CONFIG_BIN")));
    QVERIFY(dir.isValid());
    QVERIFY(sim.reset());
}

void TestCommandLine::information_and_usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("out");

    QTest::newRow("--version") << QStringList{"--version"} << 0 << "km-config 1.0\n";
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "  6  the device's settings differ from the file after --apply";
    QTest::newRow("--help: reading a device into a file")
        << QStringList{"--help"} << 0 << "  km-config --serial PORT --save FILE\n";
    QTest::newRow("--help: applying on a serial port")
        << QStringList{"--help"} << 0 << "  km-config --serial PORT --apply FILE";
    QTest::newRow("--help-all") << QStringList{"--help-all"} << 0 << "  -platform NAME";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "";
    // Neither opens the window without a word.
    QTest::newRow("a file alone") << QStringList{"room.txt"} << 2 << "";
    QTest::newRow("unknown short option") << QStringList{"-x"} << 2 << "";
    QTest::newRow("expectation without all")
        << QStringList{"--network", "10.99.0.20", "--username", "admin",    "--password",
                       "s3cret",    "--check",    "a.txt",      "--expect", "2"}
        << 2 << "";
    QTest::newRow("expectation of no module")
        << QStringList{"--network", "all",     "--username", "admin",    "--password",
                       "s3cret",    "--check", "a.txt",      "--expect", "Room-1"}
        << 2 << "";
    QTest::newRow("no device at a time")
        << QStringList{"--serial", port(), "--check", "a.txt", "--parallel", "0"} << 2 << "";
    QTest::newRow("keep going without an apply")
        << QStringList{"--serial", port(), "--check", "a.txt", "--keep-going"} << 2 << "";
    QTest::newRow("no link") << QStringList{"--save", "a.txt"} << 2 << "";
    QTest::newRow("neither save nor apply") << QStringList{"--serial", "ttyS0"} << 2 << "";
    QTest::newRow("both save and apply")
        << QStringList{"--serial", "ttyS0", "--save", "a.txt", "--apply", "b.txt"} << 2 << "";
    QTest::newRow("stray argument")
        << QStringList{"--serial", "ttyS0", "--save", "a.txt", "extra"} << 2 << "";
    // On the simulator's port: a run that went ahead would reach the device.
    QTest::newRow("username with a serial link")
        << QStringList{"--serial", port(), "--username", "u", "--save", "a.txt"} << 2 << "";
    QTest::newRow("option given twice")
        << QStringList{"--serial", port(), "--save", "a.txt", "--save", "b.txt"} << 2 << "";
    QTest::newRow("flag given twice") << QStringList{"--discover", "--discover"} << 2 << "";
    // A settings file holds one device's settings.
    QTest::newRow("save from two modules") << QStringList{"--network",  "10.99.0.20,10.99.0.21",
                                                          "--username", "admin",
                                                          "--password", "s3cret",
                                                          "--save",     "a.txt"}
                                           << 2 << "";
    QTest::newRow("save from every module")
        << QStringList{"--network",  "all",    "--username", "admin",
                       "--password", "s3cret", "--save",     "a.txt"}
        << 2 << "";
    QTest::newRow("empty address in the list")
        << QStringList{"--network",  "10.99.0.20,", "--username", "admin",
                       "--password", "s3cret",      "--apply",    "a.txt"}
        << 2 << "";
    QTest::newRow("address listed twice") << QStringList{"--network",  "10.99.0.20,10.99.0.20",
                                                         "--username", "admin",
                                                         "--password", "s3cret",
                                                         "--apply",    "a.txt"}
                                          << 2 << "";
    QTest::newRow("discover with a link")
        << QStringList{"--discover", "--network", "10.99.0.20"} << 2 << "";
    QTest::newRow("json without a mode") << QStringList{"--json", "--serial", port()} << 2 << "";
    QTest::newRow("check and apply")
        << QStringList{"--serial", port(), "--check", "a.txt", "--apply", "a.txt"} << 2 << "";
    QTest::newRow("network not an address")
        << QStringList{"--network",  "room-1", "--username", "admin",
                       "--password", "s3cret", "--apply",    "a.txt"}
        << 2 << "";
}

void TestCommandLine::information_and_usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, out);
    QVERIFY(sim.clear());
    const Run run = run_program(arguments);
    QCOMPARE(run.exit_code, exit_code);
    QVERIFY2(run.out.contains(out), qPrintable(run.out));
    if (exit_code == 2)
        QVERIFY2(run.err.contains(QStringLiteral("Try 'km-config --help'.")), qPrintable(run.err));
    QVERIFY(sim.raw().isEmpty()); // nothing reached the device
}

void TestCommandLine::save_then_apply_after_factory_reset_data()
{
    QTest::addColumn<QStringList>("link");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("serial") << QStringList{"--serial", port()} << QByteArray();
    QTest::newRow("network") << QStringList{"--network", module_address, "--username",
                                            "admin",     "--password",   "s3cret"}
                             << QByteArray();
    QTest::newRow("network, password on standard input")
        << QStringList{"--network", module_address, "--username", "admin", "--password", "-"}
        << QByteArray("s3cret\n");
}

void TestCommandLine::save_then_apply_after_factory_reset()
{
    QFETCH(QStringList, link);
    QFETCH(QByteArray, input);
    QVERIFY(sim.reset() && sim.set_all(typical_device_settings));
    const QString path = dir.filePath(QStringLiteral("room-12.txt"));
    QFile::remove(path);

    // A window's log from before: the command line adds to it.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QDir().mkpath(documents)); // a fresh test home has none yet
    QFile log(documents + QStringLiteral("/KM_log.txt"));
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    log.write("Start.........\nfrom the window   2026-01-01 00:00:00\n");
    log.close();

    const Run save = run_program(link + QStringList{"--save", path}, input);
    QVERIFY2(save.exit_code == 0, qPrintable(save.err));
    QVERIFY2(save.err.contains(QStringLiteral("File saved: ") + path + QLatin1Char('\n')),
             qPrintable(save.err));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), typical_settings_file);

    // The save ends with the query of the button, which may still be on its way to the
    // simulator when the program has exited; the reset must come after it.
    QVERIFY(QTest::qWaitFor([&] { return sim.commands().count("//rl") >= 2; }, 5000));
    // Reset from outside: the device is back at its factory settings.
    QVERIFY(sim.reset());
    const Run apply = run_program(link + QStringList{"--apply", path}, input);
    QVERIFY2(apply.exit_code == 0, qPrintable(apply.err));
    for (const char *line :
         {"km-config: connected on", "km-config: stage one sent\n", "km-config: stage two sent\n",
          "Settings file applied\n", "km-config: verified"})
        QVERIFY2(apply.err.contains(QString::fromLatin1(line)), qPrintable(apply.err));
    QVERIFY2(apply.err.indexOf(QStringLiteral("stage one sent")) <
                 apply.err.indexOf(QStringLiteral("stage two sent")),
             qPrintable(apply.err));

    // The queries of the connect, stage one and stage two in the file's order, the queries
    // that read the device again; "//BP" also follows the device's topology notice.
    Commands received = sim.commands();
    received.removeAll("//BP");
    const Commands expected =
        Commands{"//rl", "//??"} + typical_stage_one + typical_stage_two + Commands{"//rl", "//??"};
    QCOMPARE(received, expected);
    QCOMPARE(sim.get("port_limit"), QByteArray("3"));
    QCOMPARE(sim.get("layout"), QByteArray("FF01B05FF02B06FF03B07FF04B08"));

    // Each run added its own start and stop lines after what was there.
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY2(text.startsWith("Start.........\nfrom the window   2026-01-01 00:00:00\n"
                             "Start......... (command line)\n"),
             text.constData());
    QCOMPARE(text.count("Start......... (command line)\n"), 2);
    QCOMPARE(text.count("Stop......... (command line)\n"), 2);
    QVERIFY(text.endsWith("Stop......... (command line)\n"));
}

void TestCommandLine::failures_data()
{
    QTest::addColumn<QString>("mode");     // --save, --apply or --check
    QTest::addColumn<QByteArray>("file");  // content to apply; empty: the file does not exist
    QTest::addColumn<QStringList>("link"); // empty: the simulator's serial port
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("message");

    // FILE stands for the file's path: each message names it.
    QTest::newRow("file does not exist")
        << "--apply" << QByteArray() << QStringList{} << QByteArray() << 3
        << "Could not read the settings file FILE: no such file\n";
    QTest::newRow("not a settings file")
        << "--apply" << QByteArray("hello\n") << QStringList{} << QByteArray() << 3
        << "Not a settings file: FILE holds no setting lines\n";
    QTest::newRow("save path is a folder")
        << "--save" << QByteArray("folder") << QStringList{} << QByteArray() << 3
        << "Could not save the settings file FILE: ";
    QTest::newRow("silent device, apply")
        << "--apply" << typical_settings_file << QStringList{} << QByteArray("silent") << 4
        << "no usable answer from the device";
    QTest::newRow("silent device, save")
        << "--save" << QByteArray() << QStringList{} << QByteArray("silent") << 4
        << "no usable answer from the device";
    QTest::newRow("port cannot be opened")
        << "--save" << QByteArray() << QStringList{"--serial", "/dev/km-no-such-port"}
        << QByteArray() << 4 << "cannot open serial port /dev/km-no-such-port";
    // The check's line says why, not that the device did not answer.
    QTest::newRow("port cannot be opened, check")
        << "--check" << typical_settings_file << QStringList{"--serial", "/dev/km-no-such-port"}
        << QByteArray() << 4 << "cannot open serial port /dev/km-no-such-port: ";
    QTest::newRow("replies that cannot be applied, save")
        << "--save" << QByteArray() << QStringList{} << QByteArray("missing C2") << 4
        << "Setting data from XNT error\nkm-config: no usable answer from the device";
    // Skipped, so not sent: named as skipped, not as a difference of the device.
    QByteArray unusable_count = typical_settings_file;
    unusable_count.replace("Limit Ports: //D3", "Limit Ports: //D7");
    QTest::newRow("entry skipped")
        << "--apply" << unusable_count << QStringList{} << QByteArray() << 3
        << "Settings file applied, 1 entry skipped: Limit Ports " + see_the_event_log() +
               "\n"
               "km-config: stage two sent\n"
               "km-config: skipped: Limit Ports: file has \"//D7\"\n"
               "km-config: verified: the device's settings agree with the entries sent\n";
    QTest::newRow("no module at the address")
        << "--save" << QByteArray()
        << QStringList{"--network", "10.99.0.99", "--username", "admin", "--password", "s3cret"}
        << QByteArray() << 5 << "km-config: no module answers at 10.99.0.99";
    QTest::newRow("login refused")
        << "--save" << QByteArray()
        << QStringList{"--network", module_address, "--username", "admin", "--password", "wrong"}
        << QByteArray() << 5
        << "Bad credentials\nkm-config: login to the module at 10.99.0.20 refused";
    QTest::newRow("silent device behind the module")
        << "--save" << QByteArray()
        << QStringList{"--network", module_address, "--username", "admin", "--password", "s3cret"}
        << QByteArray("silent") << 4 << "no usable answer from the device on 10.99.0.20";
}

void TestCommandLine::failures()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, link);
    QFETCH(QByteArray, fault);
    QFETCH(int, exit_code);
    QFETCH(QString, message);

    QVERIFY(sim.reset());
    if (!fault.isEmpty())
        QVERIFY(sim.fault(fault));
    QString path = dir.filePath(QStringLiteral("missing.txt"));
    if (mode == QLatin1String("--save") && file == "folder") {
        path = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(path));
    } else if (mode == QLatin1String("--save")) {
        path = dir.filePath(QStringLiteral("new.txt"));
        QFile::remove(path);
    } else if (!file.isEmpty()) {
        path = dir.filePath(QStringLiteral("given.txt"));
        QFile given(path);
        QVERIFY(given.open(QIODevice::WriteOnly | QIODevice::Truncate));
        given.write(file);
    }

    if (link.isEmpty())
        link = QStringList{"--serial", port()};
    message.replace(QStringLiteral("FILE"), path);
    const Run run = run_program(link + QStringList{mode, path});
    QVERIFY2(run.exit_code == exit_code, qPrintable(run.err));
    if (mode == QLatin1String("--check"))
        QCOMPARE(run.out, link.value(1) + QStringLiteral("\tcannot open serial port\t4\n"));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(run.ms < 20000, qPrintable(QString::number(run.ms)));
    QVERIFY(!run.err.contains(QStringLiteral("s3cret"))); // the password is never shown
    if (exit_code == 3 && mode == QLatin1String("--apply") && !file.startsWith("KM Control"))
        QVERIFY(sim.raw().isEmpty()); // refused before the device is touched
    if (mode == QLatin1String("--save") && file.isEmpty())
        QVERIFY(!QFile::exists(path)); // nothing written without the device's settings
    QVERIFY(sim.fault("off"));
}

void TestCommandLine::apply_names_what_the_device_changed_data()
{
    QTest::addColumn<QByteArray>("change"); // made at the device once stage two is sent
    QTest::addColumn<QString>("difference");
    QTest::newRow("buzzer") << QByteArray("buzzer off")
                            << "km-config: differs: Buzzer: file has \"//B1\", device has \"//B0\"";
    QTest::newRow("grid") << QByteArray("layout 1 2 3 4")
                          << "km-config: differs: Grid settings: file has "
                             "\"//FF01B05FF02B06FF03B07FF04B08\", device has "
                             "\"//FF01B01FF02B02FF03B03FF04B04\"";
}

void TestCommandLine::apply_names_what_the_device_changed()
{
    QFETCH(QByteArray, change);
    QFETCH(QString, difference);
    QVERIFY(sim.reset() && sim.set_all(typical_device_settings));
    const QString path = dir.filePath(QStringLiteral("typical.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(typical_settings_file);
    }
    // The device changes on its own after the last command and before it is read back
    // (the run waits 1.5 s for the device to settle).
    QProcess process;
    process.start(qEnvironmentVariable("KM_CONFIG_BIN"), {"--serial", port(), "--apply", path});
    QByteArray err;
    bool changed = false;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && !clock.hasExpired(30000)) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
        if (!changed && err.contains("km-config: stage two sent\n"))
            changed = sim.set_all({change});
    }
    process.waitForFinished(1000);
    err += process.readAllStandardError();
    QVERIFY2(changed, err.constData());
    QCOMPARE(process.exitCode(), 6);
    QVERIFY2(err.contains(difference.toUtf8()), err.constData());
    QCOMPARE(err.count("km-config: differs:"), 1);
}

void TestCommandLine::apply_sends_only_the_entries_the_file_holds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("lines"); // on standard error, in this order
    QTest::newRow("two lines")
        << QByteArray("KM Control: //c2\nBuzzer: //B0\n") << 0
        << QStringList{"Settings file applied\n",
                       "km-config: verified: the device's settings agree with the file\n"};
    QTest::newRow("two lines and a mistyped one")
        << QByteArray("KM Control: //c2\nCursor Rolling //o0\n\nBuzzer: //B0\n") << 3
        << QStringList{"Settings file applied, 1 line not recognised " + see_the_event_log() + "\n",
                       "km-config: not recognised: Cursor Rolling //o0\n",
                       "km-config: verified: the device's settings agree with the entries sent\n"};
}

void TestCommandLine::apply_sends_only_the_entries_the_file_holds()
{
    QFETCH(QByteArray, file);
    QFETCH(int, exit_code);
    QFETCH(QStringList, lines);
    QVERIFY(sim.reset() && sim.set_all(typical_device_settings));
    const QString path = dir.filePath(QStringLiteral("two-lines.txt"));
    {
        QFile given(path);
        QVERIFY(given.open(QIODevice::WriteOnly | QIODevice::Truncate));
        given.write(file);
    }
    const Run run = run_program({"--serial", port(), "--apply", path});
    QVERIFY2(run.exit_code == exit_code, qPrintable(run.err));
    qsizetype from = 0;
    for (const QString &line : lines) {
        const qsizetype at = run.err.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral(" in:\n") + run.err));
        from = at + line.size();
    }
    QVERIFY2(!run.err.contains(QStringLiteral("skipped")), qPrintable(run.err));
    // The connect's queries, the two entries, the queries that read the device again.
    Commands received = sim.commands();
    received.removeAll("//BP");
    QCOMPARE(received, (Commands{"//rl", "//??", "//c2", "//B0", "//rl", "//??"}));
}

void TestCommandLine::no_platform_plugin_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::newRow("--version") << QStringList{"--version"} << 0;
    QTest::newRow("--help") << QStringList{"--help"} << 0;
    QTest::newRow("usage error") << QStringList{"--bogus"} << 2;
    QTest::newRow("--check") << QStringList{"--serial", port(), "--check", "typical.txt"} << 0;
    // The window itself: it says why it cannot start, and ends without a core.
    QTest::newRow("the window") << QStringList{} << 1;
}

void TestCommandLine::no_platform_plugin()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QVERIFY(sim.reset() && sim.set_all(typical_device_settings));
    QFile file(dir.filePath(QStringLiteral("typical.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(typical_settings_file);
    file.close();
    // A window's application would abort at once without its platform plugin.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("km-no-such-platform"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(qEnvironmentVariable("KM_CONFIG_BIN"), arguments);
    QVERIFY(process.waitForFinished(20000));
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exit_code, err.constData());
    if (arguments.isEmpty())
        QVERIFY2(err.contains("\nkm-config: the window cannot start. Runs without a window need "
                              "no display: km-config --help\n"),
                 err.constData());
    else
        QVERIFY2(!err.contains("platform"), err.constData());
}

void TestCommandLine::check_data()
{
    QTest::addColumn<QList<QByteArray>>("change"); // made at the device before the check
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("json");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("line"); // on standard output without --json

    // A line the file does not know is named, not sent.
    const QByteArray with_colour = typical_settings_file + "Colour: red\n";
    QByteArray skipping = typical_settings_file;
    skipping.replace("Buzzer: //B1", "Buzzer: //c2");
    QTest::newRow("agrees") << QList<QByteArray>{} << typical_settings_file << false << 0
                            << port() + "\tagrees\t0\n";
    QTest::newRow("differs") << QList<QByteArray>{"buzzer off", "km 1"} << typical_settings_file
                             << false << 6 << port() + "\tdiffers: KM Control, Buzzer\t6\n";
    // Both are told; the code is the apply's, which would not send the file whole.
    QTest::newRow("differs, a line not recognised, JSON")
        << QList<QByteArray>{"buzzer off"} << with_colour << true << 3 << QString();
    // As the apply ends: the file was not sent whole.
    QTest::newRow("agrees, a line not recognised") << QList<QByteArray>{} << with_colour << false
                                                   << 3 << port() + "\tlines not recognised\t3\n";
    QTest::newRow("agrees, an entry skipped") << QList<QByteArray>{} << skipping << false << 3
                                              << port() + "\tskipped entries: Buzzer\t3\n";
}

void TestCommandLine::check()
{
    QFETCH(QList<QByteArray>, change);
    QFETCH(QByteArray, file);
    QFETCH(bool, json);
    QFETCH(int, exit_code);
    QFETCH(QString, line);
    QVERIFY(sim.reset() && sim.set_all(typical_device_settings) && sim.set_all(change));
    const QString path = dir.filePath(QStringLiteral("check.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();

    QStringList arguments{"--serial", port(), "--check", path};
    if (json)
        arguments << "--json";
    const Run run = run_program(arguments);
    QVERIFY2(run.exit_code == exit_code, qPrintable(run.err));
    // The queries and nothing else.
    for (const QByteArray &command : sim.commands())
        QVERIFY2(command == "//rl" || command == "//??" || command == "//BP", command.constData());
    if (!json) {
        QCOMPARE(run.out, line);
        if (exit_code == 6)
            QVERIFY2(run.err.contains("km-config: differs: Buzzer: file has \"//B1\", device has "
                                      "\"//B0\"\n"),
                     qPrintable(run.err));
        if (exit_code == 3)
            QVERIFY2(!run.err.contains("differs"), qPrintable(run.err));
        return;
    }
    QJsonParseError error{};
    const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.out));
    QCOMPARE(document.keys(), (QStringList{"devices", "exit_code"}));
    QCOMPARE(document["exit_code"].toInt(), exit_code);
    const QJsonArray devices = document["devices"].toArray();
    QCOMPARE(devices.size(), 1);
    const QJsonObject device = devices[0].toObject();
    QCOMPARE(device.keys(), (QStringList{"differences", "exit_code", "not_recognised", "outcome",
                                         "port", "skipped"}));
    QCOMPARE(device["port"].toString(), port());
    QCOMPARE(device["outcome"].toString(), QStringLiteral("lines not recognised"));
    QCOMPARE(device["exit_code"].toInt(), 3);
    QCOMPARE(device["not_recognised"].toArray(), QJsonArray{"Colour: red"});
    QCOMPARE(device["skipped"].toArray(), QJsonArray{});
    QCOMPARE(device["differences"].toArray(),
             (QJsonArray{QJsonObject{{"entry", "Buzzer"}, {"file", "//B1"}, {"device", "//B0"}}}));
}

void TestCommandLine::check_predicts_the_apply_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("outcome"); // of the check, the apply and the check after it
    QTest::addColumn<QStringList>("skipped");
    QTest::newRow("a line not recognised") << QByteArray(typical_settings_file + "Colour: red\n")
                                           << "lines not recognised" << QStringList{};
    QByteArray skipping = typical_settings_file;
    skipping.replace("Buzzer: //B1", "Buzzer: //c2");
    QTest::newRow("an entry of another entry's shape")
        << skipping << "skipped entries" << QStringList{"Buzzer"};
}

void TestCommandLine::check_predicts_the_apply()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, outcome);
    QFETCH(QStringList, skipped);
    QVERIFY(sim.reset());
    const QString path = dir.filePath(QStringLiteral("predicted.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();

    // From the factory settings: the check, the apply, and the check after the apply end
    // alike. The device differs at first, and the check says that too.
    for (const char *mode : {"--check", "--apply", "--check"}) {
        const Run run = run_program({"--serial", port(), mode, path, "--json"});
        const QJsonObject device =
            QJsonDocument::fromJson(run.out.toUtf8())["devices"][0].toObject();
        const QString what = QString::fromLatin1(mode) + ' ' + run.out + run.err;
        QVERIFY2(run.exit_code == 3, qPrintable(what));
        QCOMPARE(device["outcome"].toString(), outcome);
        QCOMPARE(device["exit_code"].toInt(), 3);
        QCOMPARE(device["skipped"].toArray(), QJsonArray::fromStringList(skipped));
        if (outcome == QLatin1String("lines not recognised"))
            QCOMPARE(device["not_recognised"].toArray(), QJsonArray{"Colour: red"});
    }
}

void TestCommandLine::apply_reports_a_link_closed_between_stages()
{
    QVERIFY(sim.reset() && sim.set_all(typical_device_settings));
    const QString path = dir.filePath(QStringLiteral("typical.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(typical_settings_file);
    }
    // The line closes as the device receives the last command of stage one.
    QVERIFY(sim.ok("hangup " + typical_stage_one.last()));
    const Run run = run_program({"--serial", port(), "--apply", path});

    // The simulator's new line goes where the port was, for whatever runs next.
    QByteArray pty;
    QVERIFY(sim.ok("pty", &pty));
    const QByteArray port_path = port().toLocal8Bit();
    ::umount2(port_path.constData(), MNT_DETACH);
    QVERIFY2(::mount(pty.constData(), port_path.constData(), nullptr, MS_BIND, nullptr) == 0,
             std::strerror(errno));

    QVERIFY2(run.exit_code == 4, qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Settings file not applied completely: the link to "
                                             "the device closed before the second part was sent\n"
                                             "km-config: stage two not sent: the link to the "
                                             "device closed\n")),
             qPrintable(run.err));
    QVERIFY(!run.err.contains(QStringLiteral("stage two sent")));
    for (const QByteArray &command : typical_stage_two)
        QVERIFY2(!sim.commands().contains(command), command.constData());
}

QTEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
