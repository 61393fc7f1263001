// The player's chip writes on the host machine, tick by tick.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "tools/radinfo/chip_log_text.h"

namespace radinfo {

// Master clocks from one music tick to the next: 23,863 timer counts of 12 master clocks.
constexpr uint64_t MUSIC_TICK_CLOCKS = 23863 * 12;

struct TracedTick {
    int tick;  // -1 for start-up
    std::vector<ChipLogEntry> writes;
};

// Starts the player on a fresh host machine and runs it for ticks ticks, the n-th tick
// starting n x MUSIC_TICK_CLOCKS after start-up (or when the previous one ended, if later).
std::vector<TracedTick> trace_player(const std::vector<uint8_t>& module, uint32_t ticks);

// The trace as chip log text, "# start-up" and "# tick N" before the writes of each.
void write_trace(const std::vector<TracedTick>& trace, std::ostream& out);

}  // namespace radinfo
