// Runs that overlap on one PC: eight command-line runs to eight modules and the window's
// module list search at the same time, and each gets every answer meant for it, although the
// modules answer every search at the PC's one port 4242. A program other than km-config that
// holds the port is waited for, and said to be there, by the window and by the command line.
#include "support/modal_driver.h"
#include "support/program_run.h"
#include "support/sample_settings.h"
#include "support/sim_client.h"
#include "usr/module_protocol.h"
#include "wizard/select_hardware_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace {

// As tests/CMakeLists.txt starts them: eight modules, each with a device of its own.
constexpr int module_count = 8;

QString module_address(int n)
{
    return QStringLiteral("10.99.0.%1").arg(40 + n);
}

const QString waiting_text = QStringLiteral(
    "Another program is searching for modules (UDP port 4242 is in use); waiting for it…");
const QString unavailable_text =
    QStringLiteral("The module search could not run: UDP port 4242 is in use by another program");

// Another program than km-config on the port: it serves nobody.
std::unique_ptr<QUdpSocket> foreign_holder()
{
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(QHostAddress::AnyIPv4, 4242, QAbstractSocket::DontShareAddress))
        return nullptr;
    return socket;
}

QComboBox *module_list(QWidget *dialog)
{
    return dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
}

} // namespace

class TestOverlappingRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eight_runs_and_the_window_at_once();
    void search_outlives_the_process_that_served_it();
    void window_waits_for_another_program();
    void window_says_the_port_is_held();
    void command_line_waits_for_another_program_data();
    void command_line_waits_for_another_program();

private:
    SimClient sim;
    std::unique_ptr<SimClient> device[module_count];
    QTemporaryDir dir;
    QString file;
    ModalDriver modal;
};

void TestOverlappingRuns::initTestCase()
{
    if (qEnvironmentVariable("KM_ISOLATED") != QLatin1String("1"))
        QFAIL("not inside scripts/ns-run: refusing to search the network");
    QVERIFY(QFile::exists(qEnvironmentVariable("KM_CONFIG_BIN")));
    QVERIFY(dir.isValid());
    for (int n = 0; n < module_count; ++n) {
        device[n] = std::make_unique<SimClient>();
        device[n]->address_module_device(n);
    }
    file = dir.filePath(QStringLiteral("room.txt"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(typical_settings_file);
}

void TestOverlappingRuns::init()
{
    QVERIFY(sim.ok("usr reset"));
    QVERIFY(sim.reset());
    modal.clear_messages();
}

void TestOverlappingRuns::eight_runs_and_the_window_at_once()
{
    // Eight runs, as eight Ansible forks make them, each to a module of its own.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int n = 0; n < module_count; ++n) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(qEnvironmentVariable("KM_CONFIG_BIN"),
                           {"--network", module_address(n), "--username", "admin", "--password",
                            "s3cret", "--apply", file});
    }
    for (const auto &run : runs)
        QVERIFY(run->waitForStarted());
    // And the window's module list, searching beside them.
    QElapsedTimer clock;
    clock.start();
    Select_hardware_Dialog dialog(false);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 15000);
    const qint64 searched_ms = clock.elapsed();

    QComboBox *list = module_list(&dialog);
    QStringList listed;
    for (int i = 0; i < list->count(); ++i)
        listed << list->itemData(i).toString();
    listed.sort();
    QStringList all;
    for (int n = 0; n < module_count; ++n)
        all << module_address(n);
    QCOMPARE(listed, all);
    QVERIFY2(modal.messages().isEmpty(), qPrintable(modal.messages().join('\n')));
    // One search window and a little, not one after another.
    QVERIFY2(searched_ms < 4000, qPrintable(QString::number(searched_ms)));

    for (int n = 0; n < module_count; ++n) {
        QProcess &run = *runs[std::size_t(n)];
        QVERIFY(run.waitForFinished(30000));
        const QByteArray err = run.readAllStandardError();
        QVERIFY2(run.exitCode() == 0, err.constData());
        QVERIFY2(err.contains("km-config: verified: the device's settings agree with the file\n"),
                 err.constData());
        QCOMPARE(device[n]->get("port_limit"), QByteArray("3"));
        QCOMPARE(device[n]->get("layout"), QByteArray("FF01B05FF02B06FF03B07FF04B08"));
    }
}

void TestOverlappingRuns::search_outlives_the_process_that_served_it()
{
    // A search that joins another process's, which ends before this one's window: the port
    // is taken over and the search goes out again, so nothing is missed.
    QProcess holder;
    holder.start(qEnvironmentVariable("KM_CONFIG_BIN"), {"--discover"});
    QVERIFY(holder.waitForStarted());
    QTest::qWait(800); // well inside its window
    QVERIFY(holder.state() == QProcess::Running);
    QVERIFY(sim.ok("usr clear"));
    usr::Module_search search;
    QSignalSpy finished(&search, &usr::Module_search::finished);
    search.start();
    // The event loop runs meanwhile: the search joins the holder while it still serves.
    QTRY_VERIFY_WITH_TIMEOUT(holder.state() == QProcess::NotRunning, 5000);
    QCOMPARE(holder.exitCode(), 0);
    QVERIFY(finished.wait(10000));
    const auto replies = finished.first().first().value<QList<usr::Search_reply>>();
    QCOMPARE(replies.size(), module_count);
    // Its own search, sent by the holder, and once more after the holder had gone.
    int searches = 0;
    for (const auto &[frame, verdict] : sim.usr_frames())
        searches += frame == "ff010102";
    QCOMPARE(searches, 2);
}

void TestOverlappingRuns::window_waits_for_another_program()
{
    auto holder = foreign_holder();
    QVERIFY(holder);
    QTimer::singleShot(1500, [&holder] { holder.reset(); });
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Error binding to port: ")));
    Select_hardware_Dialog dialog(false);
    // The list says so while it waits (the whole text as its tooltip), and then searches.
    QTRY_COMPARE_WITH_TIMEOUT(module_list(&dialog)->placeholderText(),
                              QStringLiteral("Another program is searching…"), 1400);
    QCOMPARE(module_list(&dialog)->toolTip(), waiting_text);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 10000);
    QCOMPARE(module_list(&dialog)->count(), module_count);
    QCOMPARE(module_list(&dialog)->toolTip(), QString());
    QVERIFY(modal.messages().isEmpty());
}

void TestOverlappingRuns::window_says_the_port_is_held()
{
    auto holder = foreign_holder();
    QVERIFY(holder);
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Error binding to port: ")));
    // The first search of the program: it does not end the program as "No hardware online"
    // would, it says what is wrong and offers Refresh.
    Select_hardware_Dialog dialog(true);
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 10000);
    QCOMPARE(modal.messages(), QStringList{unavailable_text});
    QCOMPARE(module_list(&dialog)->placeholderText(), QStringLiteral("UDP port 4242 is in use"));
    QCOMPARE(module_list(&dialog)->toolTip(), unavailable_text);
    auto *refresh = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_Refresh"));
    QVERIFY(refresh->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("pushButton_Continue"))->isEnabled());

    holder.reset();
    ModalDriver::click(&dialog, QStringLiteral("pushButton_Refresh"));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 10000);
    QCOMPARE(module_list(&dialog)->count(), module_count);
    QCOMPARE(modal.messages(), QStringList{unavailable_text});
}

void TestOverlappingRuns::command_line_waits_for_another_program_data()
{
    QTest::addColumn<int>("held_ms"); // -1: throughout
    QTest::addColumn<int>("exit_code");
    QTest::newRow("given up during the wait") << 1500 << 0;
    QTest::newRow("held throughout the wait") << -1 << 5;
}

void TestOverlappingRuns::command_line_waits_for_another_program()
{
    QFETCH(int, held_ms);
    QFETCH(int, exit_code);
    auto holder = foreign_holder();
    QVERIFY(holder);
    if (held_ms >= 0)
        QTimer::singleShot(held_ms, [&holder] { holder.reset(); });
    QProcess run;
    run.start(qEnvironmentVariable("KM_CONFIG_BIN"), {"--discover"});
    QVERIFY(run.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(run.state() == QProcess::NotRunning, 15000);
    const QString err = QString::fromUtf8(run.readAllStandardError());
    const QStringList out =
        QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(run.exitCode() == exit_code, qPrintable(err));
    // The wait is said once; its end in vain is not "no module".
    QCOMPARE(err.count(QStringLiteral("km-config: ") + waiting_text + '\n'), 1);
    if (exit_code == 0) {
        QCOMPARE(out.size(), module_count);
        return;
    }
    QVERIFY(out.isEmpty());
    QVERIFY2(err.endsWith(QStringLiteral("km-config: ") + unavailable_text + '\n'),
             qPrintable(err));
    QVERIFY(!err.contains(QStringLiteral("no module answered")));
}

QTEST_MAIN(TestOverlappingRuns)
#include "tst_overlapping_runs.moc"
