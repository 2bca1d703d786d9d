// A search answered by a thousand simulated modules at once, on the far side of a veth pair:
// every reply is kept, in the order the modules sent them.

#include "log/event_log.h"
#include "support/modal_driver.h"
#include "support/sim_client.h"
#include "support/usr_sync.h"
#include "usr/usr_configurator.h"
#include "usr/usr_frames.h"
#include "wizard/select_hardware_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTest>

namespace {

// Matches the --usr-bulk description this test is registered with: the modules answer in
// the order of their numbers.
constexpr int module_count = 1000;

class Searcher_probe : public Sync_searcher
{
public:
    using USR_searcher::replies;
    using USR_searcher::senders;
};

} // namespace

class tst_discovery_scale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void every_reply_in_arrival_order();
    void login_to_the_last_of_a_thousand();
    void hardware_dialog_lists_a_thousand();

private:
    SimClient sim;
    ModalDriver modal;
};

void tst_discovery_scale::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("KM_ISOLATED"), "run through scripts/ns-run");
    // The search asks for a 4 MiB receive buffer; the kernel caps it at rmem_max, and a
    // stock limit (208 KiB) cannot hold a burst of a thousand replies.
    QFile rmem_max(QStringLiteral("/proc/sys/net/core/rmem_max"));
    if (rmem_max.open(QIODevice::ReadOnly) && rmem_max.readAll().trimmed().toLongLong() < 4194304)
        QSKIP("net.core.rmem_max is below 4 MiB (sysctl net.core.rmem_max=4194304 raises it)");
    QVERIFY2(sim.ok("usr reset"), qPrintable(sim.error()));
    QCOMPARE(open_log(), 1);
}

void tst_discovery_scale::cleanupTestCase()
{
    close_log();
}

void tst_discovery_scale::every_reply_in_arrival_order()
{
    // A few rounds: a lost datagram shows up as a gap in the numbers.
    for (int round = 0; round < 3; ++round) {
        Searcher_probe searcher;
        QCOMPARE(searcher.search_USR_in_network(), 1);
        QCOMPARE(searcher.replies.size(), module_count);
        QCOMPARE(searcher.senders.size(), module_count);
        for (int i = 0; i < module_count; ++i) {
            const QByteArray reply = usr::from_hex(searcher.replies[i]);
            QCOMPARE(usr::decode_name(usr::search_reply_name_field(reply)),
                     QStringLiteral("BULK-%1").arg(i + 1));
            QCOMPARE(searcher.senders[i].toString(), usr::search_reply_ip(reply));
        }
    }
    QVERIFY(modal.messages().isEmpty());
}

void tst_discovery_scale::login_to_the_last_of_a_thousand()
{
    Searcher_probe searcher;
    QCOMPARE(searcher.search_USR_in_network(), 1);
    const QString last = searcher.senders.value(module_count - 1).toString();
    QVERIFY(!last.isEmpty());

    Sync_configurator configurator(last, QStringLiteral("admin"), QStringLiteral("admin"));
    QCOMPARE(configurator.get_ip_allocation(), QStringLiteral("80"));
    QCOMPARE(configurator.get_static_IP(), last);
    QCOMPARE(configurator.get_name_of_USR(), QStringLiteral("BULK-%1").arg(module_count));
    QVERIFY(modal.messages().isEmpty());
}

void tst_discovery_scale::hardware_dialog_lists_a_thousand()
{
    Select_hardware_Dialog dialog;
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_searching(), 20000);
    auto *list = dialog.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QVERIFY(list);
    QCOMPARE(list->count(), module_count);
    for (int i = 0; i < module_count; ++i) {
        QVERIFY2(list->itemText(i).endsWith(QStringLiteral("   BULK-%1").arg(i + 1)),
                 qPrintable(list->itemText(i)));
        QVERIFY(list->itemText(i).startsWith(list->itemData(i).toString() + "   "));
    }
    QCOMPARE(dialog.get_chosen_IP(), list->itemData(0).toString());

    // The list opens, and the last entry is one key away.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    list->hidePopup();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentIndex(), module_count - 1);
    QCOMPARE(dialog.get_chosen_IP(), list->itemData(module_count - 1).toString());
    QVERIFY(modal.messages().isEmpty());
}

QTEST_MAIN(tst_discovery_scale)
#include "tst_discovery_scale.moc"
