#include "tests/e2e/dos/show_start.h"

#include "platform/pc.h"
#include "platform/pc_hardware.h"

namespace {

// Reads of the keyboard port: 1.4 us each on both machines, and no poll that the host would
// skip ahead over.
constexpr uint16_t DELAY_READS = 6426;

}  // namespace

void align_show_start()
{
    while (port_in8(INPUT_STATUS_PORT) & INPUT_STATUS_RETRACE) {
    }
    while (!(port_in8(INPUT_STATUS_PORT) & INPUT_STATUS_RETRACE)) {
    }
    for (uint16_t i = 0; i < DELAY_READS; ++i) {
        port_in8(KEYBOARD_DATA_PORT);
    }
    interrupts_disable();
    port_out8(PIT_CONTROL_PORT, PIT_CHANNEL_0_SQUARE_WAVE);
    port_out8(PIT_CHANNEL_0_PORT, 0);  // divisor 0: 65,536
    port_out8(PIT_CHANNEL_0_PORT, 0);
    interrupts_enable();
}
