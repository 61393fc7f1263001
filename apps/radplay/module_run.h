// A module played by the show's own player on a fresh virtual PC, tick by tick: started and
// timed as the show starts and times it (player start-up, then the music timer on the
// machine's IRQ0), the chip's samples collected, the song position read from the player's
// state before each tick.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "music/host/module_play.h"
#include "music/player_state.h"

namespace radplay {

// A place in the song: an order position and a line.
struct SongPlace {
    uint16_t order = 0;
    uint8_t line = 0;
    bool operator==(const SongPlace& other) const
    {
        return order == other.order && line == other.line;
    }
};

struct ChannelView {
    bool key_on = false;
    uint8_t volume = 0;  // 0..63, the carrier's
};

// What is sounding after a tick, and where in the song it is.
struct TickView {
    uint32_t tick = 0;    // music ticks since start-up, this one included
    uint64_t sample = 0;  // chip samples made since start-up before this tick
    SongPlace place;      // the line last played
    uint8_t pattern = 0;  // the pattern its order entry names; 0xFF for none
    uint8_t speed = 0;
    uint32_t passes = 0;  // returns to the loop's place so far
    std::array<ChannelView, PLAYER_CHANNELS> channels{};
};

struct ModuleRun {
    std::vector<uint8_t> module;  // the bytes the player reads in place
    music_host::ModulePlay play;
    SongPlace loop;  // where a pass ends and play goes round again
    uint64_t start_clock = 0;
    uint64_t first_sample = 0;  // the chip's sample count at start-up
    bool started = false;       // start-up is over
    uint32_t ticks = 0;
    uint64_t samples_made = 0;  // since start-up
    SongPlace place;            // the line last played
    uint32_t loop_arrivals = 0;
    uint32_t passes = 0;
    std::vector<int16_t> samples;  // made and not yet taken
};

// The module played alone (music/host/module_play.h) from start_clock on, its samples
// collected; false when the player refuses the module.
bool start_module(ModuleRun& run, std::vector<uint8_t> module, SongPlace loop,
                  uint64_t start_clock);

// Runs the machine up to and through the next music tick: the samples made on the way are
// appended to run.samples. Returns the view after the tick.
TickView play_tick(ModuleRun& run);

// The line that the next tick plays, or none when it is not a line tick.
std::optional<SongPlace> next_line_place(const ModuleRun& run);

// Moves play to line 0 of the order entry at position `order` (a jump is followed as the
// player follows one), from the next tick on. Notes that sound keep sounding until the new
// pattern strikes others, as a tracker's play position moves.
void move_to_order(ModuleRun& run, uint16_t order);

// The playable order positions: those that are not jumps.
std::vector<uint16_t> pattern_orders(const ModuleRun& run);

// Removes the music timer and silences the chip, as the show does at its end.
void stop_module(ModuleRun& run);

}  // namespace radplay
