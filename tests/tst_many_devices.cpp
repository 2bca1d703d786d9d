// km-config run from the command line against several simulated modules, each with a device
// of its own: --discover lists them, --network LIST|all --apply applies one file to all the
// devices at once, and a module that fails does so on its own, within its own bounds.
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
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>

namespace {

// The modules of this test, in their order on km-sim's command line (tests/CMakeLists.txt);
// the last one has other credentials.
struct Module
{
    const char *address;
    const char *name;
    const char *mac;
};
const Module modules[] = {{"10.99.0.20", "Room-1", "d8b04c000041"},
                          {"10.99.0.21", "Room-2", "d8b04c000042"},
                          {"10.99.0.22", "Room-3", "d8b04c000043"},
                          {"10.99.0.23", "Lab", "d8b04c000044"}};
constexpr int module_count = 4;

const QStringList credentials = {"--username", "admin", "--password", "s3cret"};

using Commands = QList<QByteArray>;
using Outcomes = QMap<QString, QString>; // address -> summary line's outcome

// In a run over several modules every line on standard error says which module it is about,
// or is about the run as a whole.
bool every_line_names_a_module(const QString &err)
{
    static const QRegularExpression named(
        QStringLiteral("^(km-config: )?(10\\.99\\.0\\.\\d+: |(no module answers at|login to "
                       "the module at|no answer to the login at) (10\\.|[0-9a-f]{12})|no module "
                       "answered the search$|nothing applied: |\\d+ modules answered the search, "
                       "\\d+ expected$)"));
    for (const QString &line : err.split('\n', Qt::SkipEmptyParts)) {
        if (!named.match(line).hasMatch()) {
            qWarning("not named: %s", qPrintable(line));
            return false;
        }
    }
    return true;
}

} // namespace

class TestManyDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void discover_data();
    void discover();
    void apply_data();
    void apply();
    void every_device_writes_to_the_one_log();
    void stalled_event_loop_data();
    void stalled_event_loop();
    void check_data();
    void check();
    void expectation_data();
    void expectation();
    void devices_in_turns();

private:
    // What the device behind module n received; checked against the file's two stages.
    bool applied(int n);

    SimClient sim;
    std::unique_ptr<SimClient> device[module_count];
    QTemporaryDir dir;
    QString file;
};

void TestManyDevices::initTestCase()
{
    if (qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1"))
        QFAIL("not inside scripts/ns-run: refusing to search the network");
    QVERIFY(QFile::exists(qEnvironmentVariable("KM_CONFIG_BIN")));
    QVERIFY(dir.isValid());
    for (int n = 0; n < module_count; ++n) {
        device[n] = std::make_unique<SimClient>();
        device[n]->address_module_device(n);
        QVERIFY2(device[n]->ok("ping"), qPrintable(device[n]->error()));
    }
    file = dir.filePath(QStringLiteral("room.txt"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(typical_settings_file);
}

void TestManyDevices::init()
{
    QVERIFY(sim.ok("usr reset"));
    QVERIFY(sim.reset()); // every device at its factory settings, records cleared
}

bool TestManyDevices::applied(int n)
{
    Commands received = device[n]->commands();
    received.removeAll("//BP");
    const Commands expected =
        Commands{"//rl", "//??"} + typical_stage_one + typical_stage_two + Commands{"//rl", "//??"};
    if (received != expected) {
        qWarning("device %d received: %s", n, received.join(' ').constData());
        return false;
    }
    return device[n]->get("port_limit") == "3" &&
           device[n]->get("layout") == "FF01B05FF02B06FF03B07FF04B08";
}

void TestManyDevices::discover_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("silent");      // no module answers
    QTest::addColumn<QByteArray>("fault"); // control request made before the run
    QTest::newRow("lines") << false << false << QByteArray();
    QTest::newRow("JSON") << true << false << QByteArray();
    QTest::newRow("lines, no module answers") << false << true << QByteArray();
    QTest::newRow("JSON, no module answers") << true << true << QByteArray();
    // The same reply twice is one module.
    QTest::newRow("lines, a reply arrives twice")
        << false << false << QByteArray("usr fault 1 repeat");
    QTest::newRow("JSON, a reply arrives twice")
        << true << false << QByteArray("usr fault 1 repeat");
}

void TestManyDevices::discover()
{
    QFETCH(bool, json);
    QFETCH(bool, silent);
    QFETCH(QByteArray, fault);
    if (!fault.isEmpty())
        QVERIFY2(sim.ok(fault), qPrintable(sim.error()));
    for (int n = 0; silent && n < module_count; ++n)
        QVERIFY(sim.ok("usr fault " + QByteArray::number(n) + " silent"));

    QStringList arguments{"--discover"};
    if (json)
        arguments << "--json";
    const Run run = run_program(arguments);
    QCOMPARE(run.exit_code, silent ? 5 : 0);
    QVERIFY2(run.ms < 5000, qPrintable(QString::number(run.ms))); // one search window

    QStringList listed;
    if (json) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isArray(),
                 qPrintable(run.out));
        for (const QJsonValue &value : document.array()) {
            const QJsonObject object = value.toObject();
            QCOMPARE(object.keys(), QStringList({"address", "mac", "name"}));
            listed << object["address"].toString() + '\t' + object["name"].toString() + '\t' +
                          object["mac"].toString();
        }
    } else {
        listed = run.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(run.out.isEmpty() || run.out.endsWith('\n'));
    }
    QStringList expected;
    for (int n = 0; !silent && n < module_count; ++n)
        expected << QStringLiteral("%1\t%2\t%3")
                        .arg(modules[n].address, modules[n].name, modules[n].mac);
    QCOMPARE(listed, expected);
    // A search, and nothing else: no login, no device asked.
    for (const auto &[frame, verdict] : sim.usr_frames())
        QCOMPARE(frame, QByteArray("ff010102"));
    for (const auto &each : device)
        QVERIFY(each->raw().isEmpty());
}

void TestManyDevices::apply_data()
{
    QTest::addColumn<QString>("network"); // the value of --network
    QTest::addColumn<bool>("keep_going");
    QTest::addColumn<QList<QByteArray>>("faults"); // control requests made before the run
    QTest::addColumn<QByteArray>("input");         // standard input
    QTest::addColumn<Outcomes>("outcomes");        // one summary line each, in this order
    QTest::addColumn<int>("exit_code");

    // A device that fails before the apply holds the others back: nothing is sent to any.
    QTest::newRow("all: the one with other credentials is refused")
        << "all" << false << QList<QByteArray>{} << QByteArray()
        << Outcomes{{"10.99.0.20", "not applied"},
                    {"10.99.0.21", "not applied"},
                    {"10.99.0.22", "not applied"},
                    {"10.99.0.23", "login refused"}}
        << 5;
    // Held back, and holding the file already: neither applied nor counted as applied.
    QList<QByteArray> holding;
    for (int n = 0; n < 3; ++n) {
        for (const QByteArray &setting : typical_device_settings)
            holding << "device " + QByteArray::number(n) + " set " + setting;
    }
    QTest::newRow("all: the refused one holds back devices that hold the file")
        << "all" << false << holding << QByteArray()
        << Outcomes{{"10.99.0.20", "agrees"},
                    {"10.99.0.21", "agrees"},
                    {"10.99.0.22", "agrees"},
                    {"10.99.0.23", "login refused"}}
        << 5;
    QTest::newRow("all, keep going: the one with other credentials is refused")
        << "all" << true << QList<QByteArray>{} << QByteArray()
        << Outcomes{{"10.99.0.20", "applied"},
                    {"10.99.0.21", "applied"},
                    {"10.99.0.22", "applied"},
                    {"10.99.0.23", "login refused"}}
        << 5;
    QTest::newRow("two of them, password on standard input")
        << "10.99.0.22,10.99.0.20" << false << QList<QByteArray>{} << QByteArray("s3cret\n")
        << Outcomes{{"10.99.0.22", "applied"}, {"10.99.0.20", "applied"}} << 0;
    // An address conflict: of the two answers from one address the last one counts (the
    // module's own, so its login succeeds), and the address is one device.
    QTest::newRow("all, keep going: two different answers from one address")
        << "all" << true << QList<QByteArray>{"usr fault 1 conflict"} << QByteArray()
        << Outcomes{{"10.99.0.20", "applied"},
                    {"10.99.0.21", "applied"},
                    {"10.99.0.22", "applied"},
                    {"10.99.0.23", "login refused"}}
        << 5;
    QTest::newRow("all: no module answers")
        << "all" << false
        << QList<QByteArray>{"usr fault 0 silent", "usr fault 1 silent", "usr fault 2 silent",
                             "usr fault 3 silent"}
        << QByteArray() << Outcomes{} << 5;
    // Within the 5 s bound: a login answered after its first 500 ms wait still counts.
    QTest::newRow("late logins within their bound")
        << "10.99.0.20,10.99.0.21,10.99.0.22" << false
        << QList<QByteArray>{"usr fault 0 slowlogin 600", "usr fault 1 slowlogin 2200"}
        << QByteArray()
        << Outcomes{{"10.99.0.20", "applied"}, {"10.99.0.21", "applied"}, {"10.99.0.22", "applied"}}
        << 0;
    // Each fails on its own bound: the others are applied meanwhile, and the most severe
    // code is the run's.
    QTest::newRow("keep going: silent device, late login, no module")
        << "10.99.0.20,10.99.0.21,10.99.0.22,10.99.0.99" << true
        << QList<QByteArray>{"device 1 fault silent", "usr fault 2 slowlogin 8000"} << QByteArray()
        << Outcomes{{"10.99.0.20", "applied"},
                    {"10.99.0.21", "no usable answer from the device"},
                    {"10.99.0.22", "no answer to the login"},
                    {"10.99.0.99", "no module answers"}}
        << 5;
    // A device not reached outranks one that differs.
    QTest::newRow("silent device holds back one that differs")
        << "10.99.0.20,10.99.0.21" << false << QList<QByteArray>{"device 1 fault silent"}
        << QByteArray()
        << Outcomes{{"10.99.0.20", "not applied"},
                    {"10.99.0.21", "no usable answer from the device"}}
        << 4;
}

void TestManyDevices::apply()
{
    QFETCH(QString, network);
    QFETCH(bool, keep_going);
    QFETCH(QList<QByteArray>, faults);
    QFETCH(QByteArray, input);
    QFETCH(Outcomes, outcomes);
    QFETCH(int, exit_code);
    for (const QByteArray &fault : faults)
        QVERIFY2(sim.ok(fault), qPrintable(sim.error()));

    QStringList arguments =
        QStringList{"--network", network, "--apply", file} +
        (input.isEmpty() ? credentials : QStringList{"--username", "admin", "--password", "-"});
    if (keep_going)
        arguments << "--keep-going";
    const Run run = run_program(arguments, input);
    QVERIFY2(run.exit_code == exit_code, qPrintable(run.err + run.out));
    // Side by side: the slowest bound (10 s for a silent device) and not the sum of them.
    QVERIFY2(run.ms < 20000, qPrintable(QString::number(run.ms)));
    QVERIFY(!run.err.contains(QStringLiteral("s3cret")) &&
            !run.out.contains(QStringLiteral("s3cret")));
    QVERIFY2(every_line_names_a_module(run.err), qPrintable(run.err));

    // One line per module, in the order given (for all: the search's), then the count.
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty(), qPrintable(run.out));
    int applied_count = 0;
    for (const QString &outcome : outcomes)
        applied_count += outcome == QLatin1String("applied");
    QCOMPARE(lines.takeLast(),
             QStringLiteral("%1 of %2 devices applied").arg(applied_count).arg(outcomes.size()));
    QStringList expected_lines;
    const QStringList order =
        network == QLatin1String("all") ? outcomes.keys() : network.split(',');
    for (const QString &address : order)
        expected_lines << address + '\t' + outcomes[address];
    for (QString &line : lines)
        line = line.section('\t', 0, 1); // the exit code of each follows
    QCOMPARE(lines, expected_lines);

    for (int n = 0; n < module_count; ++n) {
        const QString outcome = outcomes.value(QString::fromLatin1(modules[n].address));
        if (outcome == QLatin1String("applied")) {
            QVERIFY2(applied(n), qPrintable(run.err));
        } else if (outcome == QLatin1String("not applied") || outcome == QLatin1String("agrees")) {
            // Read, and sent nothing else.
            const Commands received = device[n]->commands();
            QVERIFY(!received.isEmpty());
            for (const QByteArray &command : received)
                QVERIFY2(command == "//rl" || command == "//??" || command == "//BP",
                         command.constData());
        } else if (outcome.isEmpty() || outcome.startsWith(QLatin1String("no answer")) ||
                   outcome.startsWith(QLatin1String("login"))) {
            QVERIFY2(device[n]->raw().isEmpty(), qPrintable(QString::number(n))); // untouched
        }
    }
}

// The devices of one run share the log: each device's lines are in it, between the run's own
// start and stop lines, however many of them opened and closed it.
void TestManyDevices::every_device_writes_to_the_one_log()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QDir().mkpath(documents));
    QFile log(documents + QStringLiteral("/KM_log.txt"));
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    log.close();
    // An entry the load skips: each device logs it.
    QByteArray text = typical_settings_file;
    text.replace("Limit Ports: //D3", "Limit Ports: //D7");
    const QString skipping = dir.filePath(QStringLiteral("skipping.txt"));
    QFile out(skipping);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
    out.close();

    const Run run = run_program(
        QStringList{"--network", "10.99.0.20,10.99.0.21,10.99.0.22", "--apply", skipping} +
        credentials);
    QVERIFY2(run.exit_code == 3, qPrintable(run.err + run.out));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(lines.first(), QByteArray("Start......... (command line)"));
    QCOMPARE(lines.count("Start......... (command line)"), 1);
    int skipped = 0;
    for (const QByteArray &line : lines)
        skipped += line.startsWith("Settings file entry skipped: Limit Ports: //D7   ");
    QCOMPARE(skipped, 3);
    QCOMPARE(lines.mid(lines.size() - 2), (QList<QByteArray>{"Stop......... (command line)", ""}));
}

void TestManyDevices::stalled_event_loop_data()
{
    QTest::addColumn<QByteArray>("after"); // the stall starts once the run has written this
    QTest::newRow("between the stages") << QByteArray("10.99.0.20: stage one sent\n");
    QTest::newRow("before the read-back") << QByteArray("10.99.0.20: stage two sent\n");
}

void TestManyDevices::stalled_event_loop()
{
    QFETCH(QByteArray, after);
    // The whole program stops for 6 s in the middle of the run, as a loop blocked that long
    // would: each device's outcome must still be what happened to it.
    QProcess process;
    process.start(qEnvironmentVariable("KM_CONFIG_BIN"),
                  QStringList{"--network", "10.99.0.20,10.99.0.21,10.99.0.22", "--apply", file} +
                      credentials);
    QVERIFY(process.waitForStarted());
    QByteArray err;
    bool stalled = false;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && !clock.hasExpired(60000)) {
        process.waitForReadyRead(50);
        err += process.readAllStandardError();
        if (!stalled && err.contains(after)) {
            stalled = true;
            ::kill(pid_t(process.processId()), SIGSTOP);
            QTest::qSleep(6000);
            ::kill(pid_t(process.processId()), SIGCONT);
        }
    }
    process.waitForFinished(1000);
    err += process.readAllStandardError();
    QVERIFY2(stalled, err.constData());
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    int reported = 0;
    for (int n = 0; n < 3; ++n) {
        const QStringList fields = lines[n].split('\t');
        QCOMPARE(fields.value(0), QString::fromLatin1(modules[n].address));
        const bool said_applied = fields.value(1) == QLatin1String("applied");
        reported += said_applied;
        QVERIFY2(said_applied == applied(n), qPrintable(lines[n] + '\n' + err));
    }
    QCOMPARE(lines.last(), QStringLiteral("%1 of 3 devices applied").arg(reported));
    QCOMPARE(process.exitCode(), reported == 3 ? 0 : 4);
}

void TestManyDevices::check_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("lines") << false;
    QTest::newRow("JSON") << true;
}

void TestManyDevices::check()
{
    QFETCH(bool, json);
    for (int n = 0; n < 3; ++n)
        QVERIFY(device[n]->set_all(typical_device_settings));
    QVERIFY(device[1]->set_all({"buzzer off"}));
    QVERIFY(sim.clear());

    QStringList arguments =
        QStringList{"--network", "10.99.0.20,10.99.0.21,10.99.0.22", "--check", file} + credentials;
    if (json)
        arguments << "--json";
    const Run run = run_program(arguments);
    QVERIFY2(run.exit_code == 6,
             qPrintable(QString::number(run.exit_code) + ' ' + run.err + run.out));
    QVERIFY2(every_line_names_a_module(run.err), qPrintable(run.err));
    for (int n = 0; n < 3; ++n) {
        for (const QByteArray &command : device[n]->commands())
            QVERIFY2(command == "//rl" || command == "//??" || command == "//BP",
                     command.constData());
    }
    if (!json) {
        QCOMPARE(run.out, QStringLiteral("10.99.0.20\tagrees\t0\n"
                                         "10.99.0.21\tdiffers: Buzzer\t6\n"
                                         "10.99.0.22\tagrees\t0\n"
                                         "2 of 3 devices agree\n"));
        QVERIFY2(run.err.contains("km-config: 10.99.0.21: differs: Buzzer: file has \"//B1\", "
                                  "device has \"//B0\"\n"),
                 qPrintable(run.err));
        return;
    }
    const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(document["exit_code"].toInt(), 6);
    const QJsonArray devices = document["devices"].toArray();
    QCOMPARE(devices.size(), 3);
    for (int n = 0; n < 3; ++n) {
        const QJsonObject d = devices[n].toObject();
        QCOMPARE(d.keys(), (QStringList{"address", "differences", "exit_code", "mac", "name",
                                        "not_recognised", "outcome", "skipped"}));
        QCOMPARE(d["address"].toString(), QString::fromLatin1(modules[n].address));
        QCOMPARE(d["name"].toString(), QString::fromLatin1(modules[n].name));
        QCOMPARE(d["mac"].toString(), QString::fromLatin1(modules[n].mac));
        QCOMPARE(d["outcome"].toString(), n == 1 ? QStringLiteral("differs") : "agrees");
        QCOMPARE(d["exit_code"].toInt(), n == 1 ? 6 : 0);
        QCOMPARE(d["differences"].toArray().size(), n == 1 ? 1 : 0);
    }
}

void TestManyDevices::expectation_data()
{
    QTest::addColumn<QString>("expect");
    QTest::addColumn<QByteArray>("fault"); // besides the Lab module, which never answers here
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("lines"); // standard output
    QTest::addColumn<QStringList>("missing");

    const QStringList agree = {"10.99.0.20\tagrees\t0", "10.99.0.21\tagrees\t0",
                               "10.99.0.22\tagrees\t0"};
    QTest::newRow("as many as expected")
        << "3" << QByteArray() << 0 << agree + QStringList{"3 of 3 devices agree"} << QStringList{};
    QTest::newRow("one fewer than expected")
        << "4" << QByteArray() << 5
        << agree + QStringList{"1 of the 4 expected modules did not answer the search",
                               "3 of 3 devices agree"}
        << QStringList{};
    // Named by address or MAC, in any of their spellings: each missing one is a device that
    // failed.
    QTest::newRow("a silent module named by its MAC")
        << "10.99.0.20,D8-B0-4C-00-00-44" << QByteArray() << 5
        << agree + QStringList{"d8b04c000044\tno module answers\t5", "3 of 4 devices agree"}
        << QStringList{"d8b04c000044"};
    QTest::newRow("a silent module named by its address")
        << "10.99.0.21,10.99.0.22" << QByteArray("usr fault 2 silent") << 5
        << QStringList{"10.99.0.20\tagrees\t0", "10.99.0.21\tagrees\t0",
                       "10.99.0.22\tno module answers\t5", "2 of 3 devices agree"}
        << QStringList{"10.99.0.22"};
}

void TestManyDevices::expectation()
{
    QFETCH(QString, expect);
    QFETCH(QByteArray, fault);
    QFETCH(int, exit_code);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, missing);
    for (int n = 0; n < 3; ++n)
        QVERIFY(device[n]->set_all(typical_device_settings));
    QVERIFY(sim.ok("usr fault 3 silent"));
    if (!fault.isEmpty())
        QVERIFY(sim.ok(fault));

    const QStringList arguments =
        QStringList{"--network", "all", "--check", file, "--expect", expect} + credentials;
    const Run run = run_program(arguments);
    QVERIFY2(run.exit_code == exit_code, qPrintable(run.err + run.out));
    QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts), lines);
    QVERIFY2(every_line_names_a_module(run.err), qPrintable(run.err));

    const Run json = run_program(arguments + QStringList{"--json"});
    QCOMPARE(json.exit_code, exit_code);
    const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(document.keys(),
             (QStringList{"answered", "devices", "exit_code", "expected", "missing"}));
    QCOMPARE(document["answered"].toInt(), fault.isEmpty() ? 3 : 2);
    QCOMPARE(document["expected"].toInt(),
             expect.contains(',') ? int(expect.count(',')) + 1 : expect.toInt());
    QCOMPARE(document["missing"].toArray(), QJsonArray::fromStringList(missing));
    // Each missing one is in the list of devices, as not answering.
    int not_answering = 0;
    for (const QJsonValue &value : document["devices"].toArray())
        not_answering += value["outcome"].toString() == QLatin1String("no module answers");
    QCOMPARE(not_answering, int(missing.size()));
}

void TestManyDevices::devices_in_turns()
{
    // One device at a time: each is read, and then each applied, before the next starts.
    const QStringList addresses{"10.99.0.20", "10.99.0.21", "10.99.0.22"};
    const Run run = run_program(
        QStringList{"--network", addresses.join(','), "--apply", file, "--parallel", "1"} +
            credentials,
        {}, 60000);
    QVERIFY2(run.exit_code == 0, qPrintable(run.err + run.out));
    QCOMPARE(run.err.count(QStringLiteral("km-config: 3 devices, 1 at a time (--parallel)\n")), 1);
    for (int n = 0; n < 3; ++n)
        QVERIFY2(applied(n), qPrintable(run.err));
    const QStringList lines = run.err.split('\n');
    const auto at = [&](const QString &address, const QString &what) {
        return lines.indexOf(QStringLiteral("km-config: %1: %2").arg(address, what));
    };
    for (int n = 0; n + 1 < 3; ++n) {
        QVERIFY2(at(addresses[n], "connected on " + addresses[n]) <
                     at(addresses[n + 1], "connected on " + addresses[n + 1]),
                 qPrintable(run.err));
        QVERIFY2(at(addresses[n], "verified: the device's settings agree with the file") <
                     at(addresses[n + 1], "stage one sent"),
                 qPrintable(run.err));
    }
    // Every device was reached before any was applied.
    QVERIFY2(at(addresses[2], "connected on " + addresses[2]) < at(addresses[0], "stage one sent"),
             qPrintable(run.err));
}

QTEST_MAIN(TestManyDevices)
#include "tst_many_devices.moc"
