// Plays a module's order list twice over, as the player does, for the figures that only
// playing shows: the ticks of one pass and the pitches that the notes and slides reach.
// The second pass starts from the state the first leaves, as the loop does.
#pragma once

#include <stdint.h>

#include <vector>

#include "tools/radc/rad_figures.h"

namespace radc {

// Fills ticks_per_pass, slide_pitch, note_pitch and tone_target; needs the layout figures
// (flags, order, pattern offsets) filled first. Throws std::runtime_error when play leaves the
// module or never comes round to its start.
void play_passes(const std::vector<uint8_t>& module, Figures& f);

}  // namespace radc
