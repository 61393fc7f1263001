// The player's chip writes tick by tick: a module played alone on the virtual PC
// (music/host/module_play.h), its chip log split at the music ticks.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/host/opl2/opl2_stream.h"

namespace radinfo {

struct TracedTick {
    int tick;  // -1 for start-up
    std::vector<Opl2Write> writes;
};

// Start-up and `ticks` music ticks on a freshly powered-on machine; a write belongs to the
// tick during which it was made.
std::vector<TracedTick> trace_player(const std::vector<uint8_t>& module, uint32_t ticks);

// The trace as chip log text, "# start-up" and "# tick N" before the writes of each.
void write_trace(const std::vector<TracedTick>& trace, std::ostream& out);

}  // namespace radinfo
