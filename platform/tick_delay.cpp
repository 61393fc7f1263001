#include "platform/tick_delay.h"

#include "platform/pc.h"

// Counting changes, not comparing with a target: a target of "start + n" is met at once when
// it wraps past 65,535 (about once an hour) and is met 176 ticks late when the count goes back
// to 0 at midnight. A change is one tick in both cases, since the main flow reads the count
// far more often than once a tick.
void wait_ticks(uint16_t n)
{
    uint16_t last = bios_read_ticks().low;
    uint16_t changes = 0;
    do {
        const uint16_t now = bios_read_ticks().low;
        if (now != last) {
            last = now;
            ++changes;
        }
    } while (changes < n);
}
