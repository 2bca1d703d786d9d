// Shared pieces of the tests that reach the simulated device through the simulated modules.
#pragma once

#include "support/modal_driver.h"
#include "support/sim_client.h"
#include "support/window_view.h"

#include <QByteArray>
#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QTest>

// The three queries as the device receives them over the network: one datagram each.
const QList<QByteArray> query_datagrams = {"//rl\r", "//??\r", "//BP\r"};

// Waits in the module dialog until its search has ended: false when the dialog ended itself
// (a search that finds nothing does).
inline bool wait_for_module_list(QWidget *dialog)
{
    auto *next = dialog->findChild<QWidget *>(QStringLiteral("pushButton_Continue"));
    const QPointer<QWidget> open = dialog;
    [[maybe_unused]] const bool searched = QTest::qWaitFor(
        [open, next] { return !open || !open->isVisible() || next->isEnabled(); }, 20000);
    return open && open->isVisible();
}

// Chooses the module listed at address in the module dialog, once its search has ended, and
// continues.
inline void continue_with_module(QWidget *dialog, const QString &address)
{
    if (!wait_for_module_list(dialog))
        return;
    auto *list = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).startsWith(address + QStringLiteral("   ")))
            list->setCurrentIndex(i);
    }
    ModalDriver::click(dialog, QStringLiteral("pushButton_Continue"));
}

// True inside scripts/ns-run, the only place where these tests may send anything.
inline bool isolated()
{
    return qEnvironmentVariable("KM_ISOLATED") == QLatin1String("1");
}

inline bool indicator_green(const WindowView &view)
{
    return view.indicator_green();
}

// Device and modules back to their start state; false (with a warning) outside the test
// namespace or when the simulator does not answer.
inline bool reset_simulator(SimClient &sim)
{
    if (!isolated()) {
        qWarning("not inside scripts/ns-run: refusing to use the network");
        return false;
    }
    if (!sim.reset() || !sim.ok("usr reset")) {
        qWarning("simulator not reachable: %s", qPrintable(sim.error()));
        return false;
    }
    return true;
}
