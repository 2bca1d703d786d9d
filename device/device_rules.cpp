#include "device/device_rules.h"

bool device_rules::speed_in_range(int speed)
{
    return speed >= speed_min && speed <= speed_max;
}

const std::array<const char *, device_rules::fixed_resolution_items>
    device_rules::fixed_resolution_names = {"1080p",     "4K",        "2K",
                                            "3840x1080", "5760x1080", "7680x1080",
                                            "1920x2160", "1920x3240", "1920x4320"};
