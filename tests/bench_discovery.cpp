// Cost of a module search answered by one module and by a thousand: wall time until the list
// is complete (the search returns) and the CPU time it used; then the module selection dialog
// with that many entries (built around its search, and opening its list). Not part of the
// test suite; runs
// inside scripts/ns-run with km-sim's bulk modules, for example (one line)
//   scripts/ns-run --two-lans --sim build/sim/km-sim --list-ports build/tests/list-ports
//       --sim-arg --usr-bulk --sim-arg 1000 -- build/tests/bench_discovery [runs]
// Every module beyond the first is silenced for the one-module figures.
#include "support/sim_client.h"
#include "support/usr_sync.h"
#include "usr/usr_searcher.h"
#include "wizard/select_hardware_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class Searcher_probe : public Sync_searcher
{
public:
    using USR_searcher::replies;
};

double cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures
{
    double wall_ms, cpu_ms;
    qsizetype min_replies;
    double dialog_ms = 0, popup_ms = 0;
};

Figures measure(int runs)
{
    std::vector<double> wall, cpu;
    qsizetype min_replies = -1;
    for (int run = 0; run < runs; ++run) {
        Searcher_probe searcher;
        QElapsedTimer timer;
        const double cpu_before = cpu_ms();
        timer.start();
        searcher.search_USR_in_network();
        wall.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(cpu_ms() - cpu_before);
        const qsizetype n = searcher.replies.size();
        min_replies = min_replies < 0 ? n : std::min(min_replies, n);
    }
    Figures figures{median(wall), median(cpu), min_replies};

    std::vector<double> dialog, popup;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        Select_hardware_Dialog selection;
        dialog.push_back(timer.nsecsElapsed() / 1e6);
        selection.show();
        QCoreApplication::processEvents();
        auto *list = selection.findChild<QComboBox *>(QStringLiteral("comboBox"));
        timer.restart();
        list->showPopup();
        QCoreApplication::processEvents();
        popup.push_back(timer.nsecsElapsed() / 1e6);
        list->hidePopup();
    }
    figures.dialog_ms = median(dialog);
    figures.popup_ms = median(popup);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    // The namespace has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("KM_ISOLATED")) {
        std::fprintf(stderr, "bench_discovery: run it through scripts/ns-run\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    SimClient sim;
    QByteArray list;
    if (!sim.ok("usr reset") || !sim.ok("usr list", &list)) {
        std::fprintf(stderr, "bench_discovery: km-sim: %s\n", qPrintable(sim.error()));
        return 2;
    }
    const int modules = int(list.count(';')) + 1;

    const Figures all = measure(runs);
    for (int n = 1; n < modules; ++n)
        sim.ok("usr fault " + QByteArray::number(n) + " silent");
    const Figures one = measure(runs);
    sim.ok("usr reset");

    std::printf("search, median of %d runs (the receive window is 1500 ms):\n", runs);
    std::printf("  %4d modules: %7.1f ms wall, %6.2f ms CPU, at least %lld replies kept\n", modules,
                all.wall_ms, all.cpu_ms, qlonglong(all.min_replies));
    std::printf("  %4d module : %7.1f ms wall, %6.2f ms CPU, at least %lld replies kept\n", 1,
                one.wall_ms, one.cpu_ms, qlonglong(one.min_replies));
    std::printf("selection dialog, median: built (search included) / list opened\n");
    std::printf("  %4d entries: %7.1f ms / %5.1f ms\n", modules, all.dialog_ms, all.popup_ms);
    std::printf("  %4d entry  : %7.1f ms / %5.1f ms\n", 1, one.dialog_ms, one.popup_ms);
    return 0;
}
