#include "platform/tick_delay.h"

#include "platform/pc.h"

void wait_ticks(uint16_t n)
{
    const uint16_t target = static_cast<uint16_t>(bios_read_ticks().low + n);
    while (bios_read_ticks().low < target) {
    }
}
