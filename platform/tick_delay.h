// The pause of the show: a busy wait on the low 16 bits of the BIOS tick count.
#pragma once

#include <stdint.h>

// Returns once the low 16 bits of the tick count have changed n times since the call: after
// more than n - 1 and at most n tick periods, wherever the count stands, across the wrap of
// those 16 bits and across midnight (1,573,039 to 0) alike. n = 0 returns after one more read.
void wait_ticks(uint16_t n);
