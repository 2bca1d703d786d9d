// Discovery on a PC with two separate LANs (two veth pairs, the default route on the first),
// a simulated module on each. The modules live in their own network namespace, so every frame
// really leaves by one of the PC's interfaces; km-sim records on which LAN each one arrived.

#include "log/event_log.h"
#include "support/modal_driver.h"
#include "support/sim_client.h"
#include "support/usr_sync.h"
#include "usr/usr_configurator.h"
#include "usr/usr_frames.h"
#include "wizard/select_hardware_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QNetworkInterface>
#include <QTest>

namespace {

// Match the --usr descriptions this test is registered with.
const QString module_a = QStringLiteral("10.99.0.20"); // on the LAN of the default route
const QString module_b = QStringLiteral("10.99.1.20"); // on the second LAN

const QByteArray search_frame_hex = "ff010102";

class Searcher_probe : public Sync_searcher
{
public:
    using USR_searcher::replies;
    using USR_searcher::reply_interfaces;
    using USR_searcher::senders;
};

class Configurator_probe : public Sync_configurator
{
public:
    using Sync_configurator::Sync_configurator;
    using USR_configurator::login_attempts;
};

struct Received
{
    QByteArray hex, verdict, lan;
    bool operator==(const Received &o) const
    {
        return hex == o.hex && verdict == o.verdict && lan == o.lan;
    }
};

char *toString(const Received &f)
{
    return qstrdup((f.hex + ':' + f.verdict + '@' + f.lan).constData());
}

} // namespace

class tst_discovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void search_lists_both_lans();
    void hardware_dialog_lists_both_lans();
    void login_leaves_by_the_answering_interface_data();
    void login_leaves_by_the_answering_interface();
    void setup_reaches_the_second_lan();
    void wrong_lan_goes_unanswered();

private:
    void control(const QByteArray &line);
    QList<Received> received();
    static int interface_index(const char *name);

    SimClient sim;
    ModalDriver modal;
};

void tst_discovery::control(const QByteArray &line)
{
    QVERIFY2(sim.ok(line), qPrintable(sim.error()));
}

QList<Received> tst_discovery::received()
{
    QByteArray text;
    if (!sim.ok("usr frames lan", &text))
        return {{"no answer from km-sim", sim.error().toUtf8(), {}}};
    QList<Received> frames;
    for (const QByteArray &item : text.split(' ')) {
        const QByteArrayList parts = item.split(':');
        if (parts.size() == 3)
            frames.append({parts[0], parts[1], parts[2]});
    }
    return frames;
}

int tst_discovery::interface_index(const char *name)
{
    return QNetworkInterface::interfaceIndexFromName(QString::fromLatin1(name));
}

void tst_discovery::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("KM_ISOLATED"), "run through scripts/ns-run --two-lans");
    QVERIFY2(interface_index("kmpc2") > 0, "run through scripts/ns-run --two-lans");
    QCOMPARE(open_log(), 1);
}

void tst_discovery::init()
{
    control("usr reset");
    modal.clear_messages();
}

void tst_discovery::cleanupTestCase()
{
    close_log();
}

void tst_discovery::search_lists_both_lans()
{
    Searcher_probe searcher;
    QCOMPARE(searcher.search_USR_in_network(), 1);

    // One copy of the search reaches each LAN, and each module answers its own.
    QList<Received> frames = received();
    std::sort(frames.begin(), frames.end(),
              [](const Received &a, const Received &b) { return a.lan < b.lan; });
    QCOMPARE(frames, (QList<Received>{{search_frame_hex, "ok", "kmlan"},
                                      {search_frame_hex, "ok", "kmlan2"}}));

    QCOMPARE(searcher.replies.size(), 2);
    QCOMPARE(searcher.reply_interfaces.size(), 2);
    QMap<QString, int> interface_of;
    for (int i = 0; i < 2; ++i)
        interface_of[searcher.senders[i].toString()] = searcher.reply_interfaces[i];
    QCOMPARE(interface_of.keys(), (QStringList{module_a, module_b}));
    QCOMPARE(interface_of[module_a], interface_index("kmpc"));
    QCOMPARE(interface_of[module_b], interface_index("kmpc2"));
    QVERIFY(modal.messages().isEmpty());
}

void tst_discovery::hardware_dialog_lists_both_lans()
{
    Select_hardware_Dialog dialog;
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 20000);
    auto *list = dialog.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QVERIFY(list);
    QStringList labels;
    for (int i = 0; i < list->count(); ++i)
        labels << list->itemText(i);
    labels.sort();
    QCOMPARE(labels, (QStringList{module_a + "   LAN-ONE", module_b + "   LAN-TWO"}));
    QVERIFY(modal.messages().isEmpty());
}

void tst_discovery::login_leaves_by_the_answering_interface_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("lan");
    QTest::addColumn<QString>("gateway");

    QTest::newRow("LAN of the default route")
        << module_a << "pa" << QByteArray("kmlan") << "10.99.0.1";
    QTest::newRow("second LAN") << module_b << "pb" << QByteArray("kmlan2") << "10.99.1.1";
}

void tst_discovery::login_leaves_by_the_answering_interface()
{
    QFETCH(QString, target);
    QFETCH(QString, password);
    QFETCH(QByteArray, lan);
    QFETCH(QString, gateway);

    Configurator_probe configurator(target, QStringLiteral("admin"), password);
    // One attempt only: a login frame on the wrong LAN would go unanswered.
    configurator.login_attempts = 99;
    QCOMPARE(configurator.login_to_USR(), QStringLiteral("1"));
    QCOMPARE(configurator.get_static_IP(), target);
    QCOMPARE(configurator.get_gateway(), gateway);

    const QList<Received> frames = received();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[2].hex.left(6), QByteArray("ff1303"));
    QCOMPARE(frames[2].verdict, QByteArray("ok"));
    QCOMPARE(frames[2].lan, lan);
    QVERIFY(modal.messages().isEmpty());
}

void tst_discovery::setup_reaches_the_second_lan()
{
    const QString moved = QStringLiteral("10.99.1.77");
    Configurator_probe configurator(module_b, moved, QStringLiteral("255.255.255.0"),
                                    QStringLiteral("10.99.1.1"), usr::Ip_allocation::static_ip,
                                    QStringLiteral("admin"), QStringLiteral("pb"));
    QCOMPARE(configurator.setup_USR(), 1);

    const QList<Received> frames = received();
    QCOMPARE(frames.size(), 4);
    QCOMPARE(frames[2].hex.left(6), QByteArray("ff5605"));
    QCOMPARE(frames[3].hex.left(6), QByteArray("ff1304"));
    for (int i = 2; i < 4; ++i) {
        QCOMPARE(frames[i].verdict, QByteArray("ok"));
        QCOMPARE(frames[i].lan, QByteArray("kmlan2"));
    }

    // The module restarts at its new address and is found there again by its MAC.
    QTRY_VERIFY_WITH_TIMEOUT(configurator.get_IP_after_hanging() == moved, 6000);
    control("usr clear");
    QCOMPARE(configurator.get_static_IP(), moved);
    QCOMPARE(received().value(2).lan, QByteArray("kmlan2"));
    QVERIFY(modal.messages().isEmpty());
}

void tst_discovery::wrong_lan_goes_unanswered()
{
    // What the tests above rely on: a login for the second LAN's module that leaves by the
    // default route reaches only the first LAN, and nobody answers it.
    Searcher_probe searcher;
    QCOMPARE(searcher.search_USR_in_network(), 1);
    QByteArray mac;
    for (const QString &reply : std::as_const(searcher.replies))
        if (usr::search_reply_ip(usr::from_hex(reply)) == module_b)
            mac = usr::search_reply_mac(usr::from_hex(reply));
    QCOMPARE(mac.size(), 6);
    control("usr clear");

    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::AnyIPv4, 0));
    QNetworkDatagram login(usr::login_frame(mac, QStringLiteral("admin"), QStringLiteral("pb")),
                           QHostAddress::Broadcast, 1901);
    login.setInterfaceIndex(uint(interface_index("kmpc")));
    QCOMPARE(socket.writeDatagram(login), qint64(22));
    QTRY_COMPARE(received().size(), 1);
    QCOMPARE(received().constFirst().verdict, QByteArray("other-lan"));
    QCOMPARE(received().constFirst().lan, QByteArray("kmlan"));
    QVERIFY(!socket.waitForReadyRead(500));
}

QTEST_MAIN(tst_discovery)
#include "tst_discovery.moc"
