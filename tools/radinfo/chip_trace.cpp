#include "tools/radinfo/chip_trace.h"

#include "music/music_timer.h"
#include "music/player_state.h"
#include "platform/host/chip_log.h"
#include "platform/host/machine.h"

namespace radinfo {
namespace {

constexpr uint16_t IRQ0_VECTOR = 8;
constexpr uint64_t CHUNK_TICKS = 64;

}  // namespace

std::vector<TracedTick> trace_player(const std::vector<uint8_t>& module, uint32_t ticks)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    player_state = PlayerState{};
    player_init(module.data(), static_cast<uint32_t>(module.size()));
    std::vector<TracedTick> trace = {{-1, {}}};
    for (const auto& w : m.opl2.log) {
        trace[0].writes.push_back({w.clock, w.reg, w.value});
    }
    size_t log_seen = m.opl2.log.size();
    m.trace.clear();
    timer_install();
    while (trace.size() <= ticks) {
        host::idle_until(m.clock + CHUNK_TICKS * MUSIC_TICK_CLOCKS);
        // Walk the IRQ0s and the chip writes of this stretch in clock order.
        std::vector<uint64_t> irq0_clocks;
        for (const host::TraceEntry& e : m.trace) {
            if (e.event == host::Event::HardwareInterrupt && e.port == IRQ0_VECTOR) {
                irq0_clocks.push_back(e.clock);
            }
        }
        m.trace.clear();
        size_t next_irq0 = 0;
        for (; log_seen < m.opl2.log.size(); ++log_seen) {
            const auto& w = m.opl2.log[log_seen];
            while (next_irq0 < irq0_clocks.size() && irq0_clocks[next_irq0] <= w.clock) {
                trace.push_back({static_cast<int>(trace.size()) - 1, {}});
                ++next_irq0;
            }
            trace.back().writes.push_back({w.clock, w.reg, w.value});
        }
        for (; next_irq0 < irq0_clocks.size(); ++next_irq0) {
            trace.push_back({static_cast<int>(trace.size()) - 1, {}});
        }
    }
    timer_remove();
    trace.resize(ticks + 1);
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
