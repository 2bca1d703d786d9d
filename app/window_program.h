// The window's program, from the first dialog to the close of the main window: the event log
// around one main window and the event loop.
#pragma once

class KM_Configuration_Tool_Quorin;

// In the application object that main() made: installs the boxes of the module protocol's
// notices, opens the event log, builds the main window (its wizard first), shows it and runs
// the event loop until the window closes; then closes the link and writes the log's stop line.
// The window is handed out through *window and not deleted, so that the process may end
// without its destructor. Returns the event loop's exit status.
int run_window_program(KM_Configuration_Tool_Quorin **window);
