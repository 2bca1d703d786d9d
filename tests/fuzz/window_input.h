#pragma once

#include <cstddef>
#include <cstdint>

// Runs one fuzz input through reception as the device session takes it (the pure reply parsers,
// on a virtual clock) and shows each settings value on the main window through its session's
// signal, as a query cycle of the given kind meets it. Each record of the input (see split_records)
// is, by its control byte:
//   0 (and 4..7)  a piece read from the serial port,
//   1             a datagram read from the network socket,
//   2             time passing: (control >> 3) * 50 ms,
//   3             a click on Refresh (a new query cycle).
// After the last record every wait still pending ends; then the settings and the controls must be
// consistent (resolution lists, grid), a settings file written for them must read back the same
// settings, and their layout command must be whole.
enum class Window_prologue {
    query_cycle,          // the three queries of a refresh were just sent
    layout_saved,         // a topology change was sent; the device starts its answer over serial
    layout_saved_network, // the same over the network
};
void run_window_input(Window_prologue prologue, const std::uint8_t *data, std::size_t size);

// Reads one fuzz input as a settings file, shows what it sets on the main window through its
// session's signal, and applies it through both stages on a session without a link, letting
// every timer still pending fire.
void run_settings_file_input(const std::uint8_t *data, std::size_t size);
