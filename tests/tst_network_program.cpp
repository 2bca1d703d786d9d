// The program itself (KM_CONFIG_BIN) over the network, from outside its process, as a user of
// either system runs it: it finds the simulated module, saves the device's settings with the
// system's line ends into the file, applies that file to a device that has changed since,
// and checks it, all through the module's relay; the event log is where the system keeps it.
// Built for Windows too, where it runs under Wine.
#include "log/event_log.h"
#include "support/program_run.h"
#include "support/sample_settings.h"
#include "support/sim_client.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The simulated module of this test (see tests/CMakeLists.txt).
const QString module_address = QStringLiteral("10.99.0.20");
const QStringList network = {"--network", module_address, "--username",
                             "admin",     "--password",   "s3cret"};

// What the text mode of the system writes for a line end.
#ifdef Q_OS_WIN
const QByteArray line_end = "\r\n";
#else
const QByteArray line_end = "\n";
#endif

} // namespace

class TestNetworkProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discover_lists_the_module();
    void save_apply_check_through_the_module();
    void event_log_is_where_the_system_keeps_it();

private:
    SimClient sim;
    QTemporaryDir dir;
};

void TestNetworkProgram::initTestCase()
{
    // The module search broadcasts: only inside the namespace that scripts/ns-run makes.
    if (qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1"))
        QFAIL("not inside scripts/ns-run: refusing to search the network");
    QVERIFY(QFile::exists(qEnvironmentVariable("KM_CONFIG_BIN")));
    QVERIFY(dir.isValid());
    QVERIFY2(sim.reset(), qPrintable(sim.error()));
}

void TestNetworkProgram::discover_lists_the_module()
{
    const Run run = run_program({"--discover"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(module_address) && run.out.contains(QStringLiteral("Room-12")) &&
                 run.out.contains(QStringLiteral("d8b04c000031"), Qt::CaseInsensitive),
             qPrintable(run.out));
}

void TestNetworkProgram::save_apply_check_through_the_module()
{
    QVERIFY(sim.reset() && sim.set_all(typical_device_settings));
    const QString path = dir.filePath(QStringLiteral("room-12.txt"));

    const Run save = run_program(network + QStringList{"--save", path});
    QVERIFY2(save.exit_code == 0, qPrintable(save.err));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray expected = typical_settings_file;
    expected.replace("\n", line_end);
    QCOMPARE(file.readAll(), expected);
    file.close();

    // The device changed since: the check names what differs and sends nothing else.
    QVERIFY(sim.set("buzzer", "off") && sim.set("km", "1"));
    const Run differs = run_program(network + QStringList{"--check", path});
    QVERIFY2(differs.exit_code == 6, qPrintable(differs.err));
    QVERIFY2(differs.out.contains(QStringLiteral("differs: KM Control, Buzzer")),
             qPrintable(differs.out));
    QCOMPARE(sim.get("buzzer"), QByteArray("off"));

    // The file loaded back: the device holds its settings again.
    const Run apply = run_program(network + QStringList{"--apply", path});
    QVERIFY2(apply.exit_code == 0, qPrintable(apply.err));
    QVERIFY2(apply.err.contains(QStringLiteral("Settings file applied")), qPrintable(apply.err));
    QCOMPARE(sim.get("buzzer"), QByteArray("on"));
    QCOMPARE(sim.get("km"), QByteArray("3"));
    QCOMPARE(sim.get("layout"), QByteArray("FF01B05FF02B06FF03B07FF04B08"));
    const Run agrees = run_program(network + QStringList{"--check", path});
    QVERIFY2(agrees.exit_code == 0, qPrintable(agrees.err));
}

void TestNetworkProgram::event_log_is_where_the_system_keeps_it()
{
#ifdef Q_OS_WIN
    QCOMPARE(QString::fromStdString(log_file_path()),
             QStringLiteral("C:\\Users\\Public\\Documents\\KM_log.txt"));
#endif
    QFile log(QString::fromStdString(log_file_path()));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QByteArray text = log.readAll();
    QVERIFY2(text.contains("Start......... (command line)"), text.constData());
    QVERIFY2(text.contains("Stop......... (command line)"), text.constData());
}

QTEST_GUILESS_MAIN(TestNetworkProgram)
#include "tst_network_program.moc"
