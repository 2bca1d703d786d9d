// The device's text through reception and the full update, on both links.
#include "window_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    run_window_input(Window_prologue::query_cycle, data, size);
    return 0;
}
