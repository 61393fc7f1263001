/*
 * Plays the module on the shared virtual machine, then sorts the machine's chip log into one slot
 * per tick. Playing is finished before the log is read, and write_trace prints the slots in order.
 */
#include "tools/radinfo/chip_trace.h"

#include "music/host/module_play.h"
#include "platform/host/chip_log.h"
#include "platform/host/machine.h"

namespace radinfo {

std::vector<TracedTick> trace_player(const std::vector<uint8_t>& module, uint32_t ticks)
{
    music_host::ModulePlay play;
    music_host::start_module(module.data(), static_cast<uint32_t>(module.size()), play);
    host::machine().opl2.make_samples = false;
    music_host::play_ticks(play, ticks);
    music_host::stop_module(play);
    // Slot 0 holds start-up, so tick 3 is in slot 4. Each slot exists even without writes, and a
    // write later than the last requested tick falls outside the vector and is left out.
    std::vector<TracedTick> trace(size_t{ticks} + 1);
    for (size_t t = 0; t < trace.size(); ++t) {
        trace[t].tick = static_cast<int>(t) - 1;
    }
    for (const Opl2Write& w : host::machine().opl2.log) {
        const size_t at = static_cast<size_t>(music_host::tick_of(play, w.clock) + 1);
        if (at < trace.size()) {
            trace[at].writes.push_back(w);
        }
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
        for (const Opl2Write& write : tick.writes) {
            out << host::chip_log_line(write) << "\n";
        }
    }
}

}  // namespace radinfo
