#include "music/host/module_play.h"

#include <algorithm>

#include "music/music_timer.h"
#include "music/player_state.h"
#include "platform/host/machine.h"

namespace music_host {

bool start_module(const uint8_t* module, uint32_t size, ModulePlay& play, uint64_t start_clock)
{
    host::reset_machine();
    // A fresh program's player: whatever a module before this one left in its record.
    player_state = PlayerState{};
    host::Machine& m = host::machine();
    m.trace_enabled = false;
    // The chip runs from power-on; what it makes before the start is dropped as it comes.
    while (m.clock < start_clock) {
        host::idle_until(std::min(start_clock, m.clock + MASTER_CLOCK_HZ));
        host::take_audio(m);
    }
    play = ModulePlay{};
    play.start_up_clock = m.clock;
    play.started = player_init(module, size);
    play.start_up_writes = m.opl2.log.size();
    timer_install();
    play.first_tick_clock = m.pit.next_edge_clock;
    return play.started;
}

void play_ticks(ModulePlay& play, uint32_t n)
{
    if (n == 0) {
        return;
    }
    play.ticks += n;
    // Idle past the last tick's IRQ0: the tick runs to its end as soon as it is taken.
    host::idle_until(play.first_tick_clock + (play.ticks - 1) * MUSIC_TICK_CLOCKS + 1);
}

void stop_module(ModulePlay&)
{
    timer_remove();
}

int64_t tick_of(const ModulePlay& play, uint64_t clock)
{
    if (clock < play.first_tick_clock) {
        return -1;
    }
    return static_cast<int64_t>((clock - play.first_tick_clock) / MUSIC_TICK_CLOCKS);
}

}  // namespace music_host
