// What rate timer channel 0 runs at, seen from its count.
#pragma once

#include <stdint.h>

// The highest count channel 0 shows over two BIOS ticks (at least one whole period at any
// rate the BIOS tick still runs at): near 65,536 at the BIOS's rate, below 23,863 at 50 Hz.
uint16_t highest_timer_count();
