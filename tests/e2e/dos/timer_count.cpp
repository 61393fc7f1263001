/*
 * Polls timer channel 0 until the low word of the BIOS tick has moved on by two, and keeps the
 * largest count read.
 */
#include "tests/e2e/dos/timer_count.h"

#include "platform/pc.h"
#include "platform/pc_hardware.h"

uint16_t highest_timer_count()
{
    uint16_t highest = 0;
    const uint16_t start = bios_read_ticks().low;
    // The 16-bit difference survives a wrap: from 0xFFFF to 0x0001 is still 2.
    while (static_cast<uint16_t>(bios_read_ticks().low - start) < 2) {
        // The latch holds the count still, so both bytes belong to one moment.
        port_out8(PIT_CONTROL_PORT, PIT_CHANNEL_0_LATCH);
        const uint8_t low = port_in8(PIT_CHANNEL_0_PORT);
        const uint16_t count = static_cast<uint16_t>(port_in8(PIT_CHANNEL_0_PORT) << 8 | low);
        if (count > highest) {
            highest = count;
        }
    }
    return highest;
}
