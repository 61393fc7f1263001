// VGA DAC: 256 entries of red, green, blue, 6 bits each.
//
//   0x3C7  write: read index (entry); read: DAC state, 3 after a read index, 0 after a write
//   0x3C8  write: write index (entry); read: the write index
//   0x3C9  data: red, green, blue of the entry, then on to the next; after 255 back to 0
//
// Writes keep the low 6 bits. The default palette of mode 3 puts the EGA's 64 colours
// (rgbRGB: each primary 2/3 from its low bit, 1/3 from its high bit) in entries 0-63, which
// the attribute controller's palette registers pick from; entries 64-255 are black.
#include <algorithm>

#include "platform/host/devices.h"
#include "platform/pc_hardware.h"

namespace host {

void dac_load_default_palette(Machine& m)
{
    std::fill(m.vga.dac, m.vga.dac + 768, 0);
    for (int entry = 0; entry < 64; ++entry) {
        const int shifts[3] = {2, 1, 0};  // red, green, blue low bits
        for (int component = 0; component < 3; ++component) {
            const int low = (entry >> shifts[component]) & 1;
            const int high = (entry >> (shifts[component] + 3)) & 1;
            m.vga.dac[entry * 3 + component] = static_cast<uint8_t>(0x2A * low + 0x15 * high);
        }
    }
}

uint8_t dac_read(Machine& m, uint16_t port)
{
    Vga& vga = m.vga;
    switch (port) {
        case DAC_READ_INDEX_PORT:
            return vga.dac_reading ? 3 : 0;
        case DAC_WRITE_INDEX_PORT:
            return static_cast<uint8_t>(vga.dac_write_position / 3);
        default: {
            const uint8_t value = vga.dac[vga.dac_read_position];
            vga.dac_read_position = static_cast<uint16_t>((vga.dac_read_position + 1) % 768);
            return value;
        }
    }
}

void dac_write(Machine& m, uint16_t port, uint8_t value)
{
    Vga& vga = m.vga;
    switch (port) {
        case DAC_READ_INDEX_PORT:
            vga.dac_read_position = static_cast<uint16_t>(value * 3);
            vga.dac_reading = true;
            break;
        case DAC_WRITE_INDEX_PORT:
            vga.dac_write_position = static_cast<uint16_t>(value * 3);
            vga.dac_reading = false;
            break;
        default:
            vga.dac[vga.dac_write_position] = value & 0x3F;
            vga.dac_write_position = static_cast<uint16_t>((vga.dac_write_position + 1) % 768);
            break;
    }
}

}  // namespace host
