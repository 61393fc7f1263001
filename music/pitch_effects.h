// The per-tick half of the effects: portamento, volume slide and tone slide, and the
// linear pitch scale they move on.
#pragma once

#include <stdint.h>

#include "music/player_state.h"

// The channel's pitch from its frequency mirrors, modulo 65,536: fnums below 342 in block 0
// read as values that wrapped below zero.
Pitch get_pitch(uint8_t channel);

// Writes the channel's block and fnum for the pitch (0xB0 first, then 0xA0), keeping key-on.
void set_pitch(uint8_t channel, Pitch pitch);

// Volume 0 (silent) to 63 (loudest); 64 and above count as 63. Only the carrier's
// attenuation changes; its key scale level stays.
void set_volume(uint8_t channel, uint8_t volume);

// Applies the slides of the current line to channels 0 to 8, once a tick.
void update_effects();
