// A settings file loaded through both stages.
#include "window_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    run_settings_file_input(data, size);
    return 0;
}
