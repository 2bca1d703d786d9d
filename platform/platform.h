// What differs between Windows and the other systems the program runs on, in one place: the
// rest of the code asks here instead of testing the system itself.
#pragma once

#include <QString>

namespace platform {

// The event log's file, KM_log.txt: the fixed public documents folder on Windows, so that
// every user of a meeting room's PC finds the same log; the user's documents folder elsewhere
// (created when missing).
QString log_file_path();

// A serial port's name as the system names it, for help texts ("COM1", "ttyS0").
QString example_port_name();

// Whether the fonts the forms name ("Segoe UI", "Arial") are the system's own: where they
// are not, the look puts metric-compatible families in their place.
bool has_form_fonts();

// A program of the Windows GUI subsystem starts without a console: a run from the command
// line writes to the console it was started from, unless its output is redirected. Nothing to
// do elsewhere.
void attach_to_starting_console();

} // namespace platform
