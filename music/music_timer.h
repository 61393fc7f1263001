// The clock of the music: IRQ0 at 50 Hz runs one player tick each, and passes just enough
// of the interrupts on to the handler found in vector 8 that it keeps its own 18.2 Hz.
#pragma once

#include <stdint.h>

#include "platform/pc.h"
#include "platform/pc_hardware.h"

constexpr uint16_t MUSIC_TICK_HZ = 50;
// Master clocks from one music tick to the next: 1,193,180 / 50 = 23,863 timer counts.
constexpr uint64_t MUSIC_TICK_CLOCKS = irq0_period_clocks(pit_divisor(MUSIC_TICK_HZ));

extern FarPointer old_timer_vector;  // what vector 8 held at timer_install, chained to
extern uint16_t chain_step;          // the divisor in force
extern uint16_t chain_accumulator;   // + chain_step a tick; a carry chains to the old handler

// Hooks vector 8 and sets 50 Hz, with interrupts disabled; enables them afterwards.
void timer_install();

// Puts vector 8 back as timer_install found it and the timer at the BIOS rate (divisor
// 65,536); enables interrupts afterwards.
void timer_remove();

// Programs timer channel 0 for rate_hz (19 Hz and up) and restarts the chaining.
void timer_set_rate(uint16_t rate_hz);

// Programs timer channel 0 with divisor 0, which the chip counts as 65,536.
void timer_reset_rate();

// The IRQ0 handler, through the platform's entry: one player tick, then true when this tick
// goes on into old_timer_vector, false when it has sent the end-of-interrupt itself.
bool timer_isr();
