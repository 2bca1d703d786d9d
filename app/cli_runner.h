// Runs of the command line on device sessions, without a window: a settings file saved,
// applied or checked on one device (serial or through a module) or on the devices behind
// several modules at once, and the module search.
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
    QString username;
    QString password;
    bool json = false;
};

// One run over every device the request names; returns the process's exit code. Every
// device gets its outcome; none ends the run for the others.
int run_devices(const Cli_request &request);

// One search as the module list makes it; prints a line per module that answered, in
// arrival order (address, name and MAC as 12 hex digits, tab-separated), or a JSON array of
// objects with those keys. Returns the exit code: 5 when no module answered.
int print_discovered_modules(bool json);
