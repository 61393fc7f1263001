// VGA DAC: 256 entries of red, green, blue, 6 bits each.
//
//   0x3C7  write: read index (entry); read: DAC state, 3 after a read index, 0 after a write
//   0x3C8  write: write index (entry); read: the write index
//   0x3C9  data: red, green, blue of the entry, then on to the next; after 255 back to 0
//
// Writes keep the low 6 bits. The palettes the BIOS loads at a mode set, as DOSBox's VGA BIOS
// loads them (COSTS.EXE reads them back; tests/e2e/costs_check.py compares them with these):
// - mode 3: the EGA's 64 colours (rgbRGB: each primary 2/3 from its low bit, 1/3 from its high
//   bit) in entries 0-63, which the attribute controller's palette registers pick from;
//   entries 64-255 black;
// - mode 0x101: the VGA's 256 colours. 0-15 the 16 text colours, 16-31 a grey ramp, 32-247
//   nine rings of 24 hues, 248-255 black. A ring runs blue, magenta, red, yellow, green, cyan
//   and back to blue, each primary stepping between the ring's low and high level in 4 steps;
//   the rings are the high levels 63, 28 and 16 (bright, dim, dark), each with low levels at
//   0, about half and about 7/10 of it (saturated, pale, paler).
#include <algorithm>

#include "platform/host/devices.h"
#include "platform/pc_hardware.h"

namespace host {
namespace {

constexpr uint8_t TEXT_COLOURS[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                         {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                         {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                         {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
constexpr uint8_t GREYS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
constexpr uint8_t RING_LEVELS[9][2] = {{63, 0},  {63, 31}, {63, 45}, {28, 0}, {28, 14},
                                       {28, 20}, {16, 0},  {16, 8},  {16, 11}};

void set_entry(Machine& m, int entry, int red, int green, int blue)
{
    m.vga.dac[entry * 3] = static_cast<uint8_t>(red);
    m.vga.dac[entry * 3 + 1] = static_cast<uint8_t>(green);
    m.vga.dac[entry * 3 + 2] = static_cast<uint8_t>(blue);
}

}  // namespace

void dac_load_256_colour_palette(Machine& m)
{
    std::fill(m.vga.dac, m.vga.dac + 768, 0);
    for (int entry = 0; entry < 16; ++entry) {
        set_entry(m, entry, TEXT_COLOURS[entry][0], TEXT_COLOURS[entry][1], TEXT_COLOURS[entry][2]);
        set_entry(m, 16 + entry, GREYS[entry], GREYS[entry], GREYS[entry]);
    }
    for (int ring = 0; ring < 9; ++ring) {
        const int high = RING_LEVELS[ring][0], low = RING_LEVELS[ring][1];
        // Step k of 4 from low to high, to the nearest level, halves rounded down.
        auto level = [&](int k) { return low + (k * (high - low) + 1) / 4; };
        for (int hue = 0; hue < 24; ++hue) {
            // Each primary rises for 4 steps, stays high for 8, falls for 4 and stays low for
            // 8; blue leads by 8 steps of the 24, red by 0, green trails by 8.
            auto primary = [&](int phase) {
                const int p = (hue + phase + 24) % 24;
                return p < 4 ? level(p) : p < 12 ? high : p < 16 ? level(16 - p) : low;
            };
            set_entry(m, 32 + ring * 24 + hue, primary(0), primary(-8), primary(8));
        }
    }
}

void dac_load_text_palette(Machine& m)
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
