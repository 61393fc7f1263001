// How long a module plays: a number of passes through the order list and the start of the
// next (the loop's first order entry, so that the join can be heard), or a number of samples.
#pragma once

#include <cstdint>

#include "apps/radplay/module_run.h"

namespace radplay {

struct PlayLength {
    uint32_t passes = 0;   // 0: no end by passes
    uint64_t samples = 0;  // 0: no end by samples
};

// Before a tick: whether play is over. After the passes the loop's start ends where the order
// position moves on, at the first line that does not follow the one before.
bool play_is_over(const ModuleRun& run, const PlayLength& length);

}  // namespace radplay
