#pragma once

#include <string>

// The process-wide event log: a start line, one line per caught error, a stop line.
// A log that cannot be opened stays silent; every write then does nothing.

// The log's fixed path on Windows (compiled on every platform, used on Windows only).
inline constexpr char windows_log_file_path[] = "C:\\Users\\Public\\Documents\\KM_log.txt";

// Path of the log file: the fixed public path on Windows, KM_log.txt in the user's
// documents folder elsewhere (the folder is created when missing).
std::string log_file_path();

// Opens the log, discarding earlier content, and writes the start line.
// Returns 1 when the file is open, -1 otherwise.
int open_log();

// Writes the message as is, three spaces and the local time "yyyy-MM-dd hh:mm:ss".
void write_log_line(const std::string &message);

// Writes the stop line and closes the file.
void close_log();
