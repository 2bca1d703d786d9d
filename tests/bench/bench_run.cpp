// Runs a command several times and prints, for each run, its wall time and peak memory:
//   bench_run RUNS COMMAND [ARGS...]
// Each line: "wall_ms <ms> peak_kb <kB>". KM_BENCH_T0_NS is set in the child to the start
// time (CLOCK_MONOTONIC, ns), taken just before the command is started.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_run RUNS COMMAND [ARGS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        const long long start = monotonic_ns();
        const pid_t child = fork();
        if (child == 0) {
            setenv("KM_BENCH_T0_NS", std::to_string(start).c_str(), 1);
            execvp(argv[2], argv + 2);
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child)
            return 1;
        const double wall_ms = (monotonic_ns() - start) / 1e6;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
        std::printf("wall_ms %.2f peak_kb %ld cpu_ms %.2f status %d\n", wall_ms, usage.ru_maxrss,
                    (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3,
                    WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
