/*
 * Polls PIT channel 0 until the BIOS tick count has moved by two and returns the largest count
 * seen.
 */
#include "platform/dos/checks/timer_count.h"

#include "platform/pc.h"

namespace {

constexpr uint16_t PIT_CONTROL = 0x43;
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint8_t PIT_CHANNEL0_LATCH = 0x00;

}  // namespace

uint16_t highest_timer_count()
{
    uint16_t highest = 0;
    const uint16_t start = bios_read_ticks().low;
    while (static_cast<uint16_t>(bios_read_ticks().low - start) < 2) {
        // The latch freezes one count, so the low and high bytes read next belong together.
        port_out8(PIT_CONTROL, PIT_CHANNEL0_LATCH);
        const uint8_t low = port_in8(PIT_CHANNEL0);
        const uint16_t count = static_cast<uint16_t>(port_in8(PIT_CHANNEL0) << 8 | low);
        if (count > highest) {
            highest = count;
        }
    }
    return highest;
}
