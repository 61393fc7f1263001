// The player's chip writes on the host machine, tick by tick, driven by the machine's own
// timer interrupt through the music timer.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/host/opl2/opl2_stream.h"

namespace radinfo {

// Master clocks from one music tick to the next: 23,863 timer counts of 12 master clocks.
constexpr uint64_t MUSIC_TICK_CLOCKS = 23863 * 12;

struct TracedTick {
    int tick;  // -1 for start-up
    std::vector<Opl2Write> writes;
};

// On a freshly powered-on host machine: starts the player, installs the music timer and lets
// the machine run until `ticks` music ticks have been taken, then removes the timer. The
// writes come from the machine's chip log; a write belongs to the last IRQ0 before it.
std::vector<TracedTick> trace_player(const std::vector<uint8_t>& module, uint32_t ticks);

// The trace as chip log text, "# start-up" and "# tick N" before the writes of each.
void write_trace(const std::vector<TracedTick>& trace, std::ostream& out);

}  // namespace radinfo
