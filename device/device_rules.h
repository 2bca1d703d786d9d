// The rules every setting of the device obeys, each written once: what its lists offer, what
// its buffers hold.
#pragma once

#include <array>
#include <cstddef>

namespace device_rules {

constexpr int channel_count = 4;
// The active-ports list offers 2, 3 and 4 ports.
constexpr int fewest_ports = 2;
// A speed typed for a custom slot; a slot the device reports may hold any three digits.
constexpr int speed_min = 1;
constexpr int speed_max = 500;
// The device stores a custom slot's command in a buffer of this many bytes.
constexpr std::size_t stored_slot_limit = 49;
// Resolution items: nine fixed ones, then one per custom slot while all four are named.
constexpr int fixed_resolution_items = 9;
constexpr int custom_resolution_items = 4;
constexpr int all_resolution_items = fixed_resolution_items + custom_resolution_items;
// Where a custom slot's name starts in the slot text the device reports.
constexpr std::size_t slot_name_offset = 8;

bool speed_in_range(int speed);

// Channels 1 and 2 are always active; 3 and 4 only within the active ports (port_limit).
constexpr bool channel_active(int channel, int port_limit)
{
    return channel < 3 || channel <= port_limit;
}

// The fixed resolution items, in list order.
extern const std::array<const char *, fixed_resolution_items> fixed_resolution_names;
// Four channels in four distinct cells inside the grid: is_showable_layout (layout_code.h).

} // namespace device_rules
