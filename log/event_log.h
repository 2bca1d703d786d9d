#pragma once

#include <string>

// The process-wide event log: a start line, one line per caught error, a stop line.
// A log that cannot be opened stays silent; every write then does nothing.

// Path of the log file: the fixed public path on Windows, KM_log.txt in the user's
// documents folder elsewhere (the folder is created when missing).
std::string log_file_path();

// A run from the command line may go on beside a window that writes the same log: set
// before the log is opened, open_log keeps the earlier content and the start and stop lines
// say that the run is the command line's.
void set_log_keeps_content(bool keep);

// Opens the log, discarding earlier content (unless set otherwise above), and writes the
// start line. Every line goes to the file's end, also when another run appends meanwhile.
// Returns 1 when the file is open, -1 otherwise.
int open_log();

// Writes the message as is, three spaces and the local time "yyyy-MM-dd hh:mm:ss".
void write_log_line(const std::string &message);

// Writes the stop line and closes the file.
void close_log();
