// How a show that is checked against the host's begins, on DOSBox and on the virtual PC alike:
// at a known phase of the display's refresh and of the BIOS tick, and with the tick count just
// before its low 16 bits wrap. Run by SETTICKS.EXE right before INTRO.EXE, and by the host's
// show_capture right before intro_main.
#pragma once

#include <stdint.h>

// 364 ticks (20 s) before the low 16 bits of the count wrap to 0: the show types across it.
constexpr uint32_t SHOW_START_TICKS = 0x0009FE94;

// Waits for the start of a vertical retrace and 9 ms more, then restarts timer channel 0 at the
// BIOS's rate: the BIOS ticks come a fixed time after a retrace. Where the show's moments then
// fall between two BIOS ticks follows from the show's own timing, the same on both machines;
// with these 9 ms, the credits' hold begins 21 ms from a tick, and the music timer's install
// comes 19 ms after the timer's output falls halfway between two ticks and 8 ms before it
// would rise again. Reprogrammed while its output is low, the timer raises it at once, and the
// music's handler takes that IRQ0 at the install itself, on both machines.
void align_show_start();
