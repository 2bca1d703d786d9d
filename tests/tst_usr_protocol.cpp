// The module configuration clients over real UDP against km-sim's simulated modules, inside
// the test network namespace. Frames are checked as the modules received them.

#include "forms/messages.h"
#include "log/event_log.h"
#include "support/modal_driver.h"
#include "support/process_cpu.h"
#include "support/sim_client.h"
#include "support/usr_sync.h"
#include "usr/module_protocol.h"
#include "usr/usr_configurator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

namespace {

// Matches the two --usr descriptions this test is registered with.
const QString module0_ip = QStringLiteral("10.99.0.20");
const QString module1_ip = QStringLiteral("10.99.0.21");
const QStringList passwords = {QStringLiteral("s3cr3t"), QStringLiteral("toor")};

const QByteArray search_frame_hex = "ff010102";

class Searcher_probe : public Sync_searcher
{
public:
    using USR_searcher::replies;
    using USR_searcher::senders;
};

class Configurator_probe : public Sync_configurator
{
public:
    using Sync_configurator::Sync_configurator;
    using USR_configurator::login_attempts;
};

Configurator_probe *reader0()
{
    return new Configurator_probe(module0_ip, QStringLiteral("admin"), QStringLiteral("s3cr3t"));
}

Configurator_probe *writer0()
{
    return new Configurator_probe(module0_ip, module0_ip, QStringLiteral("255.255.255.0"),
                                  QStringLiteral("10.99.0.1"), usr::Ip_allocation::static_ip,
                                  QStringLiteral("admin"), QStringLiteral("s3cr3t"));
}

struct Received
{
    QByteArray hex;
    QByteArray verdict;
};

} // namespace

class tst_usr_protocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void search_frame_and_replies();
    void search_sleeps_while_waiting();
    void search_port_busy_data();
    void search_port_busy();
    void search_bounds_restarts_data();
    void search_bounds_restarts();

    void login_readers_data();
    void login_readers();
    void login_refused();
    void login_retries_until_decisive();
    void login_gives_up();
    void unknown_module_sends_nothing();
    void later_reply_with_same_address_counts();
    void cancel_stops_a_kept_client_data();
    void cancel_stops_a_kept_client();

    void confirming_login_data();
    void confirming_login();
    void setup_then_find_again();
    void setup_refuses_unencodable_address_data();
    void setup_refuses_unencodable_address();
    void change_rejects_long_texts_data();
    void change_rejects_long_texts();
    void change_credentials_and_name();
    void failed_change_keeps_credentials();

private:
    void control(const QByteArray &line);
    QList<Received> received();
    QByteArrayList received_hex();
    bool modules_up();
    QStringList logged();

    SimClient sim;
    ModalDriver modal;
    int log_mark = 0;
};

void tst_usr_protocol::control(const QByteArray &line)
{
    QVERIFY2(sim.ok(line), qPrintable(sim.error()));
}

QList<Received> tst_usr_protocol::received()
{
    QList<Received> frames;
    for (const auto &[hex, verdict] : sim.usr_frames())
        frames.append({hex, verdict});
    return frames;
}

QByteArrayList tst_usr_protocol::received_hex()
{
    QByteArrayList hex;
    for (const Received &frame : received())
        hex << frame.hex;
    return hex;
}

// True once no module is restarting after a commit.
bool tst_usr_protocol::modules_up()
{
    QByteArray text;
    return sim.ok("usr list", &text) && !text.contains("state=restarting");
}

QStringList tst_usr_protocol::logged()
{
    QFile file(QString::fromStdString(log_file_path()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    lines = lines.mid(log_mark);
    for (QString &line : lines)
        line.truncate(line.lastIndexOf(QLatin1String("   ")));
    return lines;
}

void tst_usr_protocol::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("KM_ISOLATED"), "run through scripts/ns-run");
    QCOMPARE(open_log(), 1);
    // As the window's program shows them.
    install_notice_boxes();
    QVERIFY2(sim.ok("usr reset"), qPrintable(sim.error()));
}

void tst_usr_protocol::init()
{
    control("usr reset");
    modal.clear_messages();
    log_mark = 0;
    log_mark = logged().size();
}

void tst_usr_protocol::cleanupTestCase()
{
    QFile file(QString::fromStdString(log_file_path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    for (const QString &password : passwords) {
        QVERIFY2(!log.contains(password.toUtf8()), "a password reached the event log");
        QVERIFY(!modal.messages().join('\n').contains(password));
    }
    close_log();
}

void tst_usr_protocol::search_frame_and_replies()
{
    // Sees what the wire carries to the broadcast address, beside the modules.
    QUdpSocket tap;
    QVERIFY(tap.bind(QHostAddress(QHostAddress::Broadcast), 1901,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));

    Searcher_probe searcher;
    QCOMPARE(searcher.search_USR_in_network(), 1);

    QCOMPARE(received_hex(), QByteArrayList{search_frame_hex});
    QVERIFY(tap.hasPendingDatagrams());
    const QNetworkDatagram seen = tap.receiveDatagram();
    QCOMPARE(seen.data().toHex(), search_frame_hex);
    QCOMPARE(seen.senderPort(), 4242);

    QCOMPARE(searcher.replies.size(), 2);
    QCOMPARE(searcher.senders.size(), 2);
    QStringList senders;
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(searcher.replies[i].size(), 72);
        QCOMPARE(searcher.replies[i], searcher.replies[i].toLower());
        senders << searcher.senders[i].toString();
    }
    senders.sort();
    QCOMPARE(senders, (QStringList{module0_ip, module1_ip}));
    QVERIFY(modal.messages().isEmpty());

    // The port is free again for the next search.
    QCOMPARE(searcher.search_USR_in_network(), 1);
}

void tst_usr_protocol::search_sleeps_while_waiting()
{
    Searcher_probe searcher;
    QElapsedTimer wall;
    const double cpu_before = process_cpu_seconds();
    wall.start();
    QCOMPARE(searcher.search_USR_in_network(), 1);
    const double cpu = process_cpu_seconds() - cpu_before;
    const double elapsed = wall.elapsed() / 1000.0;

    qInfo("one search: %.1f ms CPU in %.0f ms wall, ratio %.4f", cpu * 1000, elapsed * 1000,
          cpu / elapsed);
    QVERIFY2(elapsed >= 1.45, "the receive window closed early");
    QVERIFY2(cpu / elapsed < 0.05, "the search keeps a CPU core busy");
}

void tst_usr_protocol::search_port_busy_data()
{
    QTest::addColumn<int>("held_ms"); // how long another program holds the port; -1 throughout
    QTest::newRow("held throughout the wait") << -1;
    QTest::newRow("given up during the wait") << 1500;
}

void tst_usr_protocol::search_port_busy()
{
    QFETCH(int, held_ms);
    // Another program, not km-config: it serves nobody, so the search waits for the port.
    auto holder = std::make_unique<QUdpSocket>();
    QVERIFY(holder->bind(QHostAddress::AnyIPv4, 4242, QAbstractSocket::DontShareAddress));
    if (held_ms >= 0)
        QTimer::singleShot(held_ms, [&holder] { holder.reset(); });

    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Error binding to port: ")));
    Searcher_probe searcher;
    QSignalSpy progress(&searcher, &USR_searcher::progress);
    QSignalSpy unavailable(&searcher, &USR_searcher::search_port_unavailable);
    QElapsedTimer wall;
    wall.start();
    const int result = searcher.search_USR_in_network();
    const qint64 elapsed = wall.elapsed();

    // The wait is said once, naming the port, and never as "no module".
    QStringList said;
    for (const QList<QVariant> &text : std::as_const(progress))
        said << text.first().toString();
    QCOMPARE(said.filter(QStringLiteral("UDP port 4242 is in use")).size(), 1);
    QVERIFY(modal.messages().isEmpty());
    QVERIFY(logged().isEmpty());
    if (held_ms < 0) {
        QCOMPARE(result, -1);
        QCOMPARE(unavailable.size(), 1);
        QVERIFY2(unavailable.first().first().toString().contains(
                     QStringLiteral("UDP port 4242 is in use by another program")),
                 qPrintable(unavailable.first().first().toString()));
        QVERIFY(received().isEmpty()); // nothing was sent
        QVERIFY2(elapsed >= usr::search_port_wait_ms && elapsed < usr::search_port_wait_ms + 1000,
                 qPrintable(QString::number(elapsed)));
        return;
    }
    // The port's turn came: a whole search, with both modules.
    QCOMPARE(result, 1);
    QCOMPARE(unavailable.size(), 0);
    QCOMPARE(received_hex(), QByteArrayList{search_frame_hex});
    QCOMPARE(searcher.replies.size(), 2);
    QVERIFY2(elapsed >= held_ms + 1500 && elapsed < held_ms + 1500 + 1000,
             qPrintable(QString::number(elapsed)));
}

void tst_usr_protocol::search_bounds_restarts_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QStringList>("kept");

    // The 37-byte reply comes with every search; the valid one survives the last run.
    QTest::newRow("a module answers 37 bytes")
        << QByteArray("usr fault 1 badlen") << QStringList{module0_ip};
    QTest::newRow("37-byte datagrams keep arriving")
        << QByteArray("usr fault 0 flood-badlen") << QStringList{module0_ip, module1_ip};
}

void tst_usr_protocol::search_bounds_restarts()
{
    QFETCH(QByteArray, fault);
    QFETCH(QStringList, kept);
    control(fault);

    Searcher_probe searcher;
    QElapsedTimer wall;
    wall.start();
    QCOMPARE(searcher.search_USR_in_network(), 1);
    const qint64 elapsed = wall.elapsed();

    // Four runs of 1.5 s each, then the odd datagrams are skipped.
    QCOMPARE(received_hex(), QByteArrayList(4, search_frame_hex));
    qInfo("four runs in %lld ms", elapsed);
    QVERIFY2(elapsed >= 4 * 1500 - 50 && elapsed < 4 * 1500 + 700,
             qPrintable(QString::number(elapsed)));
    QStringList senders;
    for (int i = 0; i < searcher.replies.size(); ++i) {
        QCOMPARE(searcher.replies[i].size(), 72);
        senders << searcher.senders[i].toString();
    }
    senders.sort();
    QCOMPARE(senders, kept);
}

void tst_usr_protocol::login_readers_data()
{
    QTest::addColumn<QByteArrayList>("setup");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("login_frame");
    QTest::addColumn<QString>("allocation");
    QTest::addColumn<QStringList>("addresses"); // IP, subnet mask, gateway

    const QStringList addresses0{module0_ip, "255.255.255.0", "10.99.0.1"};
    const QStringList addresses1{module1_ip, "255.255.0.0", "10.99.0.2"};
    QTest::newRow("static module, code 0x80")
        << QByteArrayList{} << module0_ip << "admin"
        << "s3cr3t" << QByteArray("ff1303d8b04c00000161646d696e0073336372337416") << "80"
        << addresses0;
    QTest::newRow("static module, code 0x00")
        << QByteArrayList{"usr set 0 static_code 00"} << module0_ip << "admin"
        << "s3cr3t" << QByteArray("ff1303d8b04c00000161646d696e0073336372337416") << "80"
        << addresses0;
    QTest::newRow("DHCP module, code 0x40")
        << QByteArrayList{} << module1_ip << "root"
        << "toor" << QByteArray("ff1303d8b04c000002726f6f740000746f6f72000074") << "00"
        << addresses1;
    QTest::newRow("all-zero MAC, empty credentials")
        << QByteArrayList{"usr set 1 mac 000000000000", "usr set 1 user", "usr set 1 pass"}
        << module1_ip << ""
        << "" << QByteArray("ff130300000000000000000000000000000000000016") << "00" << addresses1;
}

void tst_usr_protocol::login_readers()
{
    QFETCH(QByteArrayList, setup);
    QFETCH(QString, target);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QByteArray, login_frame);
    QFETCH(QString, allocation);
    QFETCH(QStringList, addresses);
    for (const QByteArray &line : setup)
        control(line);

    Configurator_probe configurator(target, username, password);
    QCOMPARE(configurator.get_ip_allocation(), allocation);
    // The readers answer from the one stored reply, in any order and repeatedly.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(configurator.get_static_IP(), addresses[0]);
        QCOMPARE(configurator.get_subnet_mask(), addresses[1]);
        QCOMPARE(configurator.get_gateway(), addresses[2]);
    }

    const QList<Received> frames = received();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0].hex, search_frame_hex);
    QCOMPARE(frames[1].hex, login_frame);
    QCOMPARE(frames[1].verdict, QByteArray("ok"));
    QVERIFY(modal.messages().isEmpty());
}

void tst_usr_protocol::login_refused()
{
    Configurator_probe configurator(module0_ip, QStringLiteral("admin"), QStringLiteral("wrong"));
    QCOMPARE(configurator.log_in(), usr::Login_outcome::Kind::refused);
    // The refusal comes back as the outcome; the protocol shows nothing itself.
    const usr::Login_outcome outcome = configurator.last_login();
    QCOMPARE(int(outcome.kind), int(usr::Login_outcome::Kind::refused));
    QCOMPARE(outcome.module.MAC_hex, QStringLiteral("d8b04c000001"));
    QVERIFY(outcome.module.static_IP.isEmpty());
    QVERIFY(modal.messages().isEmpty());

    // The refusal stays stored: the next reader does not log in again and cannot read it.
    QCOMPARE(configurator.get_ip_allocation(), QStringLiteral("-1"));
    QCOMPARE(configurator.get_static_IP(), QStringLiteral("-1"));
    QCOMPARE(modal.messages(), QStringList{"Get static IP error"});
    QCOMPARE(logged(), QStringList{"Get static IP error"});

    const QList<Received> frames = received();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].verdict, QByteArray("refused"));
}

void tst_usr_protocol::login_retries_until_decisive()
{
    // The first reply misses its 500 ms and is joined to nothing in the next attempt.
    control("usr fault 0 slowlogin 700");
    std::unique_ptr<Configurator_probe> configurator(reader0());
    QCOMPARE(configurator->get_static_IP(), module0_ip);
    QCOMPARE(received_hex(),
             (QByteArrayList{search_frame_hex, "ff1303d8b04c00000161646d696e0073336372337416",
                             search_frame_hex, "ff1303d8b04c00000161646d696e0073336372337416"}));
    QCOMPARE(configurator->login_attempts, 0);
    QVERIFY(modal.messages().isEmpty());
}

void tst_usr_protocol::login_gives_up()
{
    std::unique_ptr<Configurator_probe> configurator(reader0());
    configurator->get_data_from_USR(); // the MAC is known before the module goes odd
    // Answers every login with 261 bytes, neither refusal nor success.
    control("usr fault 0 badlen");
    configurator->login_attempts = 99; // the last attempt of the hundred
    QCOMPARE(configurator->get_ip_allocation(), QStringLiteral("-1"));
    QCOMPARE(modal.messages(), QStringList{"Get ip allocation error"});
    QCOMPARE(logged(), QStringList{"Get ip allocation error"});
    const QByteArray login = "ff1303d8b04c00000161646d696e0073336372337416";
    QCOMPARE(received_hex().count(login), 1);

    // Nothing undecided was kept, so the next reader logs in anew.
    control("usr fault 0 none");
    QCOMPARE(configurator->get_gateway(), QStringLiteral("10.99.0.1"));
    QCOMPARE(received_hex().count(login), 2);
}

void tst_usr_protocol::unknown_module_sends_nothing()
{
    const QString nobody = QStringLiteral("10.99.0.99");
    Configurator_probe reader(nobody, QStringLiteral("admin"), QStringLiteral("s3cr3t"));
    QCOMPARE(reader.get_ip_allocation(), QStringLiteral("-1"));
    QCOMPARE(reader.get_name_of_USR(), QString());

    Configurator_probe writer(nobody, nobody, QStringLiteral("255.255.255.0"),
                              QStringLiteral("10.99.0.1"), usr::Ip_allocation::static_ip,
                              QStringLiteral("admin"), QStringLiteral("s3cr3t"));
    QCOMPARE(writer.setup_USR(), -1);
    // The setup's failure comes back as its reason; only the reader still tells its own.
    QCOMPARE(writer.failure(), QStringLiteral("Error in the setup of USR"));

    const QStringList expected{"Get ip allocation error"};
    QCOMPARE(modal.messages(), expected);
    QCOMPARE(logged(), expected);
    const QByteArrayList frames = received_hex();
    QCOMPARE(frames, QByteArrayList(frames.size(), search_frame_hex));
}

void tst_usr_protocol::later_reply_with_same_address_counts()
{
    // Module 1 claims module 0's address in its reply, which arrives second.
    control("usr set 1 reply_ip " + module0_ip.toUtf8());
    Configurator_probe configurator(module0_ip, QStringLiteral("root"), QStringLiteral("toor"));
    QCOMPARE(configurator.get_ip_allocation(), QStringLiteral("00"));
    QCOMPARE(configurator.get_name_of_USR(), QStringLiteral("ABC"));
    QCOMPARE(received_hex().value(1), QByteArray("ff1303d8b04c000002726f6f740000746f6f72000074"));
    QVERIFY(modal.messages().isEmpty());
}

void tst_usr_protocol::cancel_stops_a_kept_client_data()
{
    QTest::addColumn<int>("frames_before_cancel");
    QTest::newRow("during the search") << 1;
    QTest::newRow("while the login reply is awaited") << 2;
}

void tst_usr_protocol::cancel_stops_a_kept_client()
{
    QFETCH(int, frames_before_cancel);
    // The module's login reply comes late, so that it falls into a window that was closed.
    control("usr fault 0 slowlogin 200");
    std::unique_ptr<Configurator_probe> configurator(reader0());
    QSignalSpy logins(configurator.get(), &USR_configurator::login_finished);
    QSignalSpy searches(configurator.get(), &USR_searcher::search_finished);
    configurator->USR_configurator::login_to_USR();
    QTRY_COMPARE_WITH_TIMEOUT(received_hex().size(), frames_before_cancel, 5000);
    configurator->cancel();
    QVERIFY(!configurator->is_busy());

    // Kept alive, the client sends nothing more, reports nothing and holds no search port.
    QTest::qWait(2500);
    QCOMPARE(received_hex().size(), frames_before_cancel);
    QCOMPARE(logins.size(), 0);
    QCOMPARE(searches.size(), 0);
    QUdpSocket port;
    QVERIFY(port.bind(QHostAddress::AnyIPv4, 4242, QAbstractSocket::DontShareAddress));
    port.close();
    QVERIFY(modal.messages().isEmpty());

    // The same client works again afterwards.
    control("usr fault 0 none");
    QCOMPARE(configurator->login_to_USR(), QStringLiteral("1"));
    QCOMPARE(configurator->get_static_IP(), module0_ip);
}

void tst_usr_protocol::confirming_login_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("logins"); // login frames sent

    using Kind = usr::Login_outcome::Kind;
    QTest::newRow("accepted") << "s3cr3t" << QByteArray() << int(Kind::accepted) << 1;
    // A refusal is decisive: no second attempt, no waiting out the bound.
    QTest::newRow("refused at once") << "wrong" << QByteArray() << int(Kind::refused) << 1;
    // Undecided replies repeat the login every window until the bound.
    QTest::newRow("no decisive reply")
        << "s3cr3t" << QByteArray("usr fault 0 badlen") << int(Kind::no_answer) << 4;
}

void tst_usr_protocol::confirming_login()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, fault);
    QFETCH(int, kind);
    QFETCH(int, logins);
    // The login is built from the search's reply and does not search again.
    usr::Module_search search;
    QSignalSpy searched(&search, &usr::Module_search::finished);
    search.start();
    QVERIFY(searched.wait(5000));
    const auto replies = searched.first().first().value<QList<usr::Search_reply>>();
    const usr::Search_reply *found = usr::reply_from(replies, module0_ip);
    QVERIFY(found);
    if (!fault.isEmpty())
        control(fault);
    control("usr clear");

    usr::Module_login login(*found, QStringLiteral("admin"), password);
    QSignalSpy finished(&login, &usr::Module_login::finished);
    QElapsedTimer wall;
    wall.start();
    login.start(2000);
    QVERIFY(finished.wait(5000));
    const qint64 took = wall.elapsed();
    qInfo("confirming login ended after %lld ms", took);
    const auto outcome = finished.first().first().value<usr::Login_outcome>();
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.module.address, module0_ip);
    QCOMPARE(outcome.module.MAC_hex, QStringLiteral("d8b04c000001"));
    // Only an acceptance carries the module's settings.
    QCOMPARE(outcome.module.static_IP,
             kind == int(usr::Login_outcome::Kind::accepted) ? module0_ip : QString());
    if (kind == int(usr::Login_outcome::Kind::no_answer))
        QVERIFY2(took >= 2000 && took < 3000, qPrintable(QString::number(took)));
    else
        QVERIFY2(took < 600, qPrintable(QString::number(took)));
    // Only login frames, with the credentials given; nothing is shown.
    const QByteArrayList frames = received_hex();
    // A window that ends right at the bound may start one attempt more.
    QVERIFY2(frames.size() >= logins && frames.size() <= logins + 1,
             qPrintable(QString::number(frames.size())));
    for (const QByteArray &frame : frames)
        QCOMPARE(frame.left(6), QByteArray("ff1303"));
    QVERIFY(modal.messages().isEmpty());
}

void tst_usr_protocol::setup_then_find_again()
{
    // Module 1's name field carries bytes after its end; they go back unchanged.
    Configurator_probe configurator(module1_ip, QStringLiteral("192.168.0.7"),
                                    QStringLiteral("255.255.255.0"), QStringLiteral("192.168.0.1"),
                                    usr::Ip_allocation::static_ip, QStringLiteral("root"),
                                    QStringLiteral("toor"));
    QCOMPARE(configurator.setup_USR(), 1);

    const QList<Received> frames = received();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[1].hex,
             QByteArray("ff5605d8b04c000002726f6f740000746f6f7200000938038020195000020700a8c001"
                        "00a8c000ffffff4142430044454600000000000000005a726f6f740000746f6f720000"
                        "02010000d8b04c000002100e0000010000004c"));
    QCOMPARE(frames[2].hex, QByteArray("ff1304d8b04c000002726f6f740000746f6f72000075"));
    QCOMPARE(frames[1].verdict, QByteArray("ok"));
    QCOMPARE(frames[2].verdict, QByteArray("ok"));

    // The module restarts at its new address and is found again by its MAC.
    QTRY_VERIFY_WITH_TIMEOUT(modules_up(), 5000);
    QCOMPARE(configurator.get_IP_after_hanging(), QStringLiteral("192.168.0.7"));
    QCOMPARE(configurator.get_name_of_USR(), QStringLiteral("ABC"));
    QCOMPARE(configurator.get_static_IP(), QStringLiteral("192.168.0.7"));
    QCOMPARE(configurator.get_gateway(), QStringLiteral("192.168.0.1"));
    QCOMPARE(received().size(), 6); // one more search, then search and login
    QVERIFY(modal.messages().isEmpty());

    control("usr fault 1 silent");
    QCOMPARE(configurator.get_IP_after_hanging(), QString());
    QVERIFY(modal.messages().isEmpty());
}

void tst_usr_protocol::setup_refuses_unencodable_address_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("gateway");

    QTest::newRow("IP octet 256") << "192.168.0.256"
                                  << "10.99.0.1";
    QTest::newRow("gateway from a failed read") << module0_ip << "-1";
}

void tst_usr_protocol::setup_refuses_unencodable_address()
{
    QFETCH(QString, ip);
    QFETCH(QString, gateway);
    Configurator_probe configurator(module0_ip, ip, QStringLiteral("255.255.255.0"), gateway,
                                    usr::Ip_allocation::static_ip, QStringLiteral("admin"),
                                    QStringLiteral("s3cr3t"));
    QCOMPARE(configurator.setup_USR(), -1);
    QCOMPARE(configurator.failure(), QStringLiteral("Error in the setup of USR"));
    QVERIFY(modal.messages().isEmpty());
    QCOMPARE(received_hex(), QByteArrayList{search_frame_hex});
}

void tst_usr_protocol::change_rejects_long_texts_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("name");

    QTest::newRow("username of 7") << "abcdefg"
                                   << "pw"
                                   << "N";
    QTest::newRow("password of 7") << "abc"
                                   << "abcdefg"
                                   << "N";
    QTest::newRow("name of 17") << "abc"
                                << "pw"
                                << "ABCDEFGHIJKLMNOPQ";
}

void tst_usr_protocol::change_rejects_long_texts()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, name);
    std::unique_ptr<Configurator_probe> configurator(writer0());
    QCOMPARE(configurator->change_username_password_and_name(username, password, name), -1);
    QVERIFY(modal.messages().isEmpty());
    QVERIFY(logged().isEmpty());
    QVERIFY(received().isEmpty());
}

void tst_usr_protocol::change_credentials_and_name()
{
    std::unique_ptr<Configurator_probe> configurator(writer0());
    QCOMPARE(configurator->change_username_password_and_name(
                 QStringLiteral("root6"), QStringLiteral("pw"), QStringLiteral("ABCDEFGHIJKLMNOP")),
             1);
    QList<Received> frames = received();
    QCOMPARE(frames.size(), 3);
    // Authenticated with the old credentials, carrying the new ones and a full name field.
    QCOMPARE(frames[1].hex,
             QByteArray("ff5605d8b04c00000161646d696e007333637233740938038020195000021400630a01"
                        "00630a00ffffff4142434445464748494a4b4c4d4e4f50726f6f743600707700000000"
                        "02010000d8b04c000001100e000001000000f6"));
    QCOMPARE(frames[2].hex, QByteArray("ff1304d8b04c00000161646d696e0073336372337417"));
    QCOMPARE(frames[1].verdict, QByteArray("ok"));
    QCOMPARE(frames[2].verdict, QByteArray("ok"));

    // The same object now authenticates with what it wrote.
    QTRY_VERIFY_WITH_TIMEOUT(modules_up(), 5000);
    control("usr clear");
    QCOMPARE(configurator->change_username_password_and_name(
                 QStringLiteral("root7"), QStringLiteral("pw7"), QStringLiteral("B")),
             1);
    frames = received();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(QByteArray::fromHex(frames[1].hex).mid(9, 12), QByteArray("root6\0pw\0\0\0\0", 12));
    QCOMPARE(frames[1].verdict, QByteArray("ok"));
    QCOMPARE(frames[2].verdict, QByteArray("ok"));
    QVERIFY(modal.messages().isEmpty());
}

void tst_usr_protocol::failed_change_keeps_credentials()
{
    std::unique_ptr<Configurator_probe> configurator(writer0());
    // Within the character limits but too long in bytes for the fields: refused before
    // anything is sent.
    QCOMPARE(
        configurator->change_username_password_and_name(QStringLiteral("\u00e4\u00e4\u00e4\u00e4"),
                                                        QStringLiteral("pw"), QStringLiteral("N")),
        -1);
    QCOMPARE(configurator->change_username_password_and_name(
                 QStringLiteral("abc"), QStringLiteral("pw"),
                 QStringLiteral("\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4")),
             -1);
    QVERIFY(modal.messages().isEmpty());
    QVERIFY(logged().isEmpty());
    QVERIFY(received().isEmpty());

    // A setup that fails keeps the credentials too.
    control("usr fault 0 silent");
    QCOMPARE(configurator->change_username_password_and_name(
                 QStringLiteral("abc"), QStringLiteral("pw"), QStringLiteral("N")),
             -1);
    QCOMPARE(configurator->failure(), QStringLiteral("Error in the setup of USR"));
    QVERIFY(modal.messages().isEmpty());
    control("usr fault 0 none");
    control("usr clear");

    QCOMPARE(configurator->change_username_password_and_name(
                 QStringLiteral("abc"), QStringLiteral("pw"), QStringLiteral("N")),
             1);
    const QList<Received> frames = received();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(QByteArray::fromHex(frames[1].hex).mid(9, 12), QByteArray("admin\0s3cr3t", 12));
    QCOMPARE(frames[1].verdict, QByteArray("ok"));
}

QTEST_MAIN(tst_usr_protocol)
#include "tst_usr_protocol.moc"
