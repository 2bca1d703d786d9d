#pragma once

// True when the arguments ask for a run without a window: -h, -v, or a "--" option other
// than the toolkit's own window options (-platform, -style, ...).
bool command_line_requested(int argc, char *argv[]);

// Parses the arguments and runs what they ask for under a core application (no window, no
// platform plugin); returns the exit code.
int run_command_line(int argc, char *argv[]);
