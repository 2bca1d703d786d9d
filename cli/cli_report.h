// How a run of the command line over devices is told: one exit code for the whole run, and
// lines or one JSON document on standard output.
#pragma once

#include "cli/fleet_run.h"

#include <QStringList>

#include <vector>

// The run's exit code: the most severe of the devices' codes. A device not reached (5, then
// 4) outranks one that differs (6), which outranks one whose file was not sent whole (3).
int run_exit_code(const std::vector<int> &codes);

struct Run_report
{
    Run_mode mode = Run_mode::apply;
    bool many = false; // more than one module was asked for
    bool json = false;
    std::vector<Device_target> targets;
    std::vector<Device_outcome> outcomes; // same order
    // With an expectation of the modules that answer (--network all): a count, or a list of
    // addresses and MACs; those of the list that did not answer are among the targets too.
    int expected_count = -1;
    QStringList expected_names;
    QStringList missing;
    int answered = 0; // modules that answered the search
};

// Prints the report and returns the run's exit code.
int print_run_report(const Run_report &report);
