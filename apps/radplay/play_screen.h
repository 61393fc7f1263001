// The play screen, as a tracker shows a playing song: where play is, the pattern's lines
// scrolling past the one being heard with the nine channels' notes, each channel's level,
// and what the player had to correct.
#pragma once

#include <string>
#include <vector>

#include "apps/radplay/module_run.h"
#include "apps/radplay/pattern_grid.h"

namespace radplay {

struct ScreenState {
    std::string title;  // the file, and the module's description
    uint16_t order_count = 0;
    const TickView* view = nullptr;  // what is being heard; null before the first tick
    const PatternGrid* grid = nullptr;
    double seconds = 0;  // music heard so far
    bool paused = false;
    bool ended = false;
    std::vector<std::string> corrections;
    int columns = 80;
    int rows = 24;
    bool unicode = false;
};

// The whole screen, at most `rows` - 1 lines of at most `columns` characters (escapes aside).
std::string play_screen(const ScreenState& state);

// "1:11.68"
std::string clock_text(double seconds);

}  // namespace radplay
