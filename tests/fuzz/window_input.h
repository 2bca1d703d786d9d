#pragma once

#include <cstddef>
#include <cstdint>

// Runs one fuzz input through the main window, without a link and in its initial state, as a query
// cycle of the given kind meets it. Each record of the input (see split_records) is, by its control
// byte:
//   0 (and 4..7)  a piece read from the serial port,
//   1             a datagram read from the network socket,
//   2             time passing: (control >> 3) * 50 ms on the window's timers,
//   3             a click on Refresh (a new query cycle).
// After the last record every timer still pending fires; then the controls must be consistent
// (resolution lists, grid), a settings file written for them must read back the same entries,
// and the layout is submitted.
enum class Window_prologue {
    query_cycle,          // the three queries of a refresh were just sent
    layout_saved,         // a topology change was sent; the device starts its answer over serial
    layout_saved_network, // the same over the network
};
void run_window_input(Window_prologue prologue, const std::uint8_t *data, std::size_t size);

// Loads one fuzz input as a settings file into the main window, as the "Load Settings File"
// button does (the file dialog answered with the input's path), through both stages, then
// lets every timer still pending fire.
void run_settings_file_input(const std::uint8_t *data, std::size_t size);
