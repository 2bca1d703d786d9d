// Shared pieces of the tests that reach the simulated device through the simulated modules.
#pragma once

#include "support/sim_client.h"
#include "support/window_view.h"

#include <QByteArray>
#include <QList>

// The three queries as the device receives them over the network: one datagram each.
const QList<QByteArray> query_datagrams = {"//rl\r", "//??\r", "//BP\r"};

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
