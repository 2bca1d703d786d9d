// The layout reply after a topology change, on both links.
#include "window_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first byte picks the link; the rest is the device's answer.
    if (size == 0)
        return 0;
    run_window_input((data[0] & 1) ? Window_prologue::layout_saved_network
                                   : Window_prologue::layout_saved,
                     data + 1, size - 1);
    return 0;
}
