// Runs of the command line without a window: a settings file saved, applied or checked on one
// device (serial or through a module) or on the devices behind several modules at once, and
// the module search. The devices' runs are in fleet_run.h, how they are told in cli_report.h.
#pragma once

#include <QString>
#include <QStringList>

struct Cli_request
{
    enum class Mode { save, apply, check };
    Mode mode = Mode::apply;
    QString file;
    QString serial_port; // or, through modules:
    QStringList addresses;
    bool all_modules = false;
    // With all_modules: the modules expected to answer, as a count or as addresses and MACs
    // (12 lowercase hex digits); none when both are unset.
    int expect_count = -1;
    QStringList expect_names;
    QString username;
    QString password;
    bool json = false;
    bool keep_going = false;
    int parallel = 0;
};

// One run over every device the request names; returns the process's exit code. Every
// device gets its outcome.
int run_devices(const Cli_request &request);

// One search as the module list makes it; prints a line per module that answered, in
// arrival order (address, name and MAC as 12 hex digits, tab-separated), or a JSON array of
// objects with those keys. Returns the exit code: 5 when no module answered.
int print_discovered_modules(bool json);
