// Fades through black: a saved palette scaled by a level out of 64, uploaded to the DAC at
// the start of a vertical retrace, three frames a level.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

// The level that reproduces the source exactly; levels 0 and 1 both give black.
constexpr uint8_t FULL_LEVEL = 64;

// The source of every fade, filled by read_palette just before each fade-out.
extern Palette saved_palette;
// The scaled copy that set_faded_palette builds and uploads.
extern Palette faded_palette;

// Copies the 256 colours now in the DAC into destination.
void read_palette(Palette& destination);

// Returns at the start of the next vertical retrace; a retrace in progress is waited out.
void wait_retrace();

// Shows source scaled to level / 64 after three retraces. The source is only read.
void set_faded_palette(const Palette& source, uint8_t level);

// Levels 64 down to 1: 64 uploads, 192 frames, black at the end.
void fade_out(const Palette& source);

// Levels 0 up to 64: 65 uploads, 195 frames; the DAC holds exactly source at the end.
void fade_in(const Palette& source);
