// The device runs of the command line, apart from how they are reported: one device session
// per device (on a serial port, or through its module after a login), each with an outcome
// decided by what happened to it; and a fleet of them worked side by side.
#pragma once

#include "settingsfile/settings_document.h"
#include "usr/module_values.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class Run_mode { save, apply, check };

// What a run needs to know besides the device.
struct Run_settings
{
    Run_mode mode = Run_mode::apply;
    QString save_file;                         // with save
    const SettingsFileReading *file = nullptr; // with apply and check
    QString username;                          // through modules
    QString password;
    bool named_lines = false; // every line names its device (a run over several)
};

// Which device: the one on a serial port, or the one behind a module.
struct Device_target
{
    QString serial_port;
    QString address;                        // the module's address, as given or as it answered
    std::optional<usr::Search_reply> found; // its search reply; none: no module answers there
    QString missing_mac;                    // expected by its MAC and not found
};

// What became of one device.
struct Device_outcome
{
    int code = -1; // the device's exit code (exit_codes.h)
    QString outcome;
    std::vector<EntryDifference> differences;
    std::vector<SettingsEntry> skipped;      // entries not sent, or that would not be
    std::vector<std::string> not_recognised; // the file's lines without a label
    bool held_back = false; // reached and read, not applied: another device failed first
};

// How a fleet is worked.
struct Fleet_options
{
    // Apply to the devices that were reached even when others were not; otherwise an apply
    // over several devices sends nothing unless every device was reached and read.
    bool keep_going = false;
    int parallel = 0; // at most this many devices worked at once; 0: no cap
};

class Device_run;

// Every device of one run, side by side. Returns once each has its outcome, in the order of
// the targets.
std::vector<Device_outcome> run_fleet(const std::vector<Device_target> &targets,
                                      const Run_settings &settings, const Fleet_options &options);
