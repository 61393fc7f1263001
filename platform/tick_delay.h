// The pause of the show: a busy wait on the low 16 bits of the BIOS tick count.
#pragma once

#include <stdint.h>

// Returns once the low 16 bits of the tick count reach their value at the call plus n,
// modulo 65,536, compared unsigned. A target that wraps past 65,535 is met at once.
void wait_ticks(uint16_t n);
