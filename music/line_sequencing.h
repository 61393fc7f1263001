// The music tick: counts a line's ticks down, plays the line that is due, steps through
// the patterns and the order list, and ends with the per-tick effects.
#pragma once

#include <stdint.h>

// One tick, 50 a second, from the timer interrupt. Does nothing before a successful
// start-up.
void player_tick();

// Steps to the next playable order entry and points line_ptr at its pattern; true when the
// pattern has data.
bool next_order();
