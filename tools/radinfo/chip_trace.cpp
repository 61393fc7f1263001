#include "tools/radinfo/chip_trace.h"

#include <algorithm>

#include "music/line_sequencing.h"
#include "music/player_state.h"
#include "platform/host/machine.h"

namespace radinfo {
namespace {

// The register writes in the port trace: the address latched at 0x388, the data at 0x389.
std::vector<ChipLogEntry> take_chip_writes()
{
    std::vector<host::TraceEntry>& trace = host::machine().trace;
    std::vector<ChipLogEntry> writes;
    int reg = -1;
    for (const host::TraceEntry& e : trace) {
        if (e.event != host::Event::PortOut8) {
            continue;
        }
        if (e.port == 0x388) {
            reg = e.value;
        } else if (e.port == 0x389 && reg >= 0) {
            writes.push_back({e.clock, static_cast<uint8_t>(reg), static_cast<uint8_t>(e.value)});
        }
    }
    trace.clear();
    return writes;
}

}  // namespace

std::vector<TracedTick> trace_player(const std::vector<uint8_t>& module, uint32_t ticks)
{
    host::reset_machine();
    player_state = PlayerState{};
    std::vector<TracedTick> trace;
    player_init(module.data(), static_cast<uint32_t>(module.size()));
    trace.push_back({-1, take_chip_writes()});
    const uint64_t start = host::machine().clock;
    for (uint32_t tick = 0; tick < ticks; ++tick) {
        uint64_t& clock = host::machine().clock;
        clock = std::max(clock, start + tick * MUSIC_TICK_CLOCKS);
        player_tick();
        trace.push_back({static_cast<int>(tick), take_chip_writes()});
    }
    return trace;
}

void write_trace(const std::vector<TracedTick>& trace, std::ostream& out)
{
    out << "# chip log: CLOCK REGISTER VALUE in hexadecimal, CLOCK in master clocks\n";
    for (const TracedTick& tick : trace) {
        if (tick.tick < 0) {
            out << "# start-up\n";
        } else {
            out << "# tick " << tick.tick << "\n";
        }
        for (const ChipLogEntry& write : tick.writes) {
            out << chip_log_line(write) << "\n";
        }
    }
}

}  // namespace radinfo
