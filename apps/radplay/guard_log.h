// What the player's guards corrected while a module played: each guard once, with the first
// place it acted at and how often it acted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/radplay/module_run.h"
#include "music/player_guard.h"

namespace radplay {

struct GuardHit {
    PlayerGuard guard = PlayerGuard::channel;
    uint32_t count = 0;
    bool at_start_up = false;
    uint32_t tick = 0;    // the tick it first acted on, counted from 1
    SongPlace place;      // the line last played then
    uint16_t order = 0;   // the player's order position then
    uint8_t pattern = 0;  // the pattern of place's order entry, 0xFF none
    uint8_t channel = GUARD_NO_CHANNEL;
    uint16_t value = 0;
};

struct GuardLog {
    std::vector<GuardHit> hits;  // in the order they first acted
};

// From now on the guards' corrections during `run` go into the log; both must outlive the
// watch.
void watch_guards(GuardLog& log, const ModuleRun& run);
void stop_watching_guards();

// One line: where and what, e.g. "order 2 (pattern 5), line 17: a note record for channel 12,
// above 8, is ignored".
std::string describe(const GuardHit& hit);

}  // namespace radplay
