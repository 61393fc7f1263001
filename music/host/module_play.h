// A module played by the show's own player on a freshly powered-on virtual PC: started by
// player_init and ticked by the music timer from the machine's own IRQ0, 50 times a second,
// exactly as in the show. For the tools, tests and front ends that play a module alone.
//
//   ModulePlay play;
//   start_module(bytes, size, play);   false: player_init refused it (the ticks then do nothing)
//   play_ticks(play, 100);             the machine runs until 100 more ticks have played
//   host::machine().opl2.log           start-up's writes first, then every tick's
//   tick_of(play, write.clock)         the tick a write belongs to
//   stop_module(play);                 the timer removed, as at the show's end
//
// The machine's trace is off, as for any long run; set host::machine().trace_enabled again to
// see the port accesses, or opl2.make_samples = false when only the chip log matters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace music_host {

struct ModulePlay {
    bool started = false;           // player_init accepted the module
    uint64_t start_up_clock = 0;    // when start-up began; the samples before it were dropped
    uint64_t first_tick_clock = 0;  // IRQ0 of tick 0; tick k's comes k MUSIC_TICK_CLOCKS later
    uint32_t ticks = 0;             // ticks played so far
    size_t start_up_writes = 0;     // the chip log's first writes are player_init's
};

// Powers on a fresh machine, lets it idle until start_clock (where the show starts its music,
// say; the samples made on the way are dropped), starts the player on the module and
// installs the music timer; the first tick comes one tick period later. The bytes must stay
// in place while it plays.
bool start_module(const uint8_t* module, uint32_t size, ModulePlay& play, uint64_t start_clock = 0);

// Lets the machine run until n more ticks have played, each to its end.
void play_ticks(ModulePlay& play, uint32_t n);

// Removes the music timer: no further tick runs.
void stop_module(ModulePlay& play);

// The tick during which the machine's clock stood at clock; -1 before the first tick.
int64_t tick_of(const ModulePlay& play, uint64_t clock);

}  // namespace music_host
