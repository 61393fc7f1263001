// The video services of pc.h that are register accesses alone, the same on every platform:
// each platform's port_in8, port_out8 and port_out16 carry them to its VGA.
#include "platform/pc.h"
#include "platform/pc_hardware.h"

namespace {

// CRTC index 0x0A, cursor start: bit 5 turns the cursor off, 0x10 starts it below a
// 16-line cell.
constexpr uint16_t CURSOR_START_BELOW_THE_CELL = 0x100A;

}  // namespace

void dac_read_all(Palette& destination)
{
    port_out8(DAC_READ_INDEX_PORT, 0);
    for (uint8_t& component : destination.rgb) {
        component = port_in8(DAC_DATA_PORT);
    }
}

void dac_write_all(const Palette& source)
{
    port_out8(DAC_WRITE_INDEX_PORT, 0);
    for (uint8_t component : source.rgb) {
        port_out8(DAC_DATA_PORT, component);
    }
}

void hide_text_cursor()
{
    port_out16(CRTC_INDEX_PORT, CURSOR_START_BELOW_THE_CELL);
}
