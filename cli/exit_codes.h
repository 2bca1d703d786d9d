#pragma once

// Exit codes of the command-line runs; a script can tell each outcome apart.
namespace exit_code {
constexpr int success = 0;
// 1 stays what it is in a normal run: the program stopped at a fatal warning.
constexpr int usage = 2;
constexpr int file_refused = 3;     // settings file missing, unreadable, refused or unwritable
constexpr int no_device = 4;        // port not opened, or no usable answer in time
constexpr int module_not_found = 5; // no module at the address (or none at all), or no login
constexpr int differences = 6;      // the device's settings differ from the file (or, after
                                    // --apply, from what was sent)
} // namespace exit_code
