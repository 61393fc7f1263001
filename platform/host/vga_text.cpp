// VGA text mode 3: 80x25 cells of 8x16 pixels, character and attribute bytes at B800:0000.
//
//   0x3D4  CRTC index
//   0x3D5  CRTC data     0x0A cursor start   --d- ----  cursor off
//                                            ---s ssss  first scan line (beyond 15: no cursor)
//                        0x0B cursor end     ---e eeee  last scan line
//                        0x0E, 0x0F          cursor location, high and low byte
//
// Character generator: 8 blocks of 256 glyphs, 32 bytes a glyph, of which the 16-line cell
// uses rows 0-15; block 0 is shown. INT 10h AX=1100h loads glyphs into it, AH=00h AL=03h sets
// the mode with the ROM font, the default palette and a blank screen, AH=02h moves the cursor.
// The BIOS keeps its own copy of the cursor at 0040:0050 (page 0: column, row).
#include <algorithm>

#include "platform/host/devices.h"
#include "platform/host/rom_font.h"
#include "platform/pc_hardware.h"

namespace host {
namespace {

constexpr int GLYPH_SLOT_BYTES = 32;
constexpr int FONT_BLOCK_BYTES = 256 * GLYPH_SLOT_BYTES;
constexpr uint8_t BLANK_ATTRIBUTE = 0x07;  // light grey on black
constexpr uint8_t CURSOR_START_LINE = 0x0D;
constexpr uint8_t CURSOR_END_LINE = 0x0E;

void write_bios_data(Machine& m)
{
    m.memory[0x449] = 3;  // video mode
    write16(m, 0x44A, TEXT_COLUMNS);
    write16(m, 0x44C, 4096);             // page size in bytes
    write16(m, 0x463, CRTC_INDEX_PORT);  // CRTC base port
    m.memory[0x484] = TEXT_ROWS - 1;
    m.memory[0x485] = 16;  // character height
    m.memory[0x460] = CURSOR_END_LINE;
    m.memory[0x461] = CURSOR_START_LINE;
}

}  // namespace

void set_mode_3(Machine& m)
{
    Vga& vga = m.vga;
    vga.mode = VideoMode::Text80x25;
    std::fill(vga.crtc, vga.crtc + sizeof vga.crtc, 0);
    vga.crtc[0x0A] = CURSOR_START_LINE;
    vga.crtc[0x0B] = CURSOR_END_LINE;
    std::fill(vga.font.begin(), vga.font.end(), 0);
    text_load_font(m, RomFont, 256, 0, 0, 16);
    dac_load_text_palette(m);
    for (int cell = 0; cell < TEXT_COLUMNS * TEXT_ROWS; ++cell) {
        m.memory[TEXT_BUFFER + 2 * cell] = ' ';
        m.memory[TEXT_BUFFER + 2 * cell + 1] = BLANK_ATTRIBUTE;
    }
    write_bios_data(m);
    text_set_cursor(m, 0, 0);
    restart_frame_timing(m, TEXT_MODE_MILLIHERTZ);
}

void text_load_font(Machine& m, const uint8_t* glyphs, uint16_t count, uint16_t first_code,
                    uint8_t block, uint8_t bytes_per_glyph)
{
    const int rows = std::min<int>(bytes_per_glyph, GLYPH_SLOT_BYTES);
    uint8_t* font = m.vga.font.data() + (block & 7) * FONT_BLOCK_BYTES;
    for (int i = 0; i < count && first_code + i < 256; ++i) {
        std::copy(glyphs + i * bytes_per_glyph, glyphs + i * bytes_per_glyph + rows,
                  font + (first_code + i) * GLYPH_SLOT_BYTES);
    }
}

void text_set_cursor(Machine& m, int row, int column)
{
    m.memory[0x450] = static_cast<uint8_t>(column);
    m.memory[0x451] = static_cast<uint8_t>(row);
    const uint16_t location = static_cast<uint16_t>(row * TEXT_COLUMNS + column);
    m.vga.crtc[0x0E] = static_cast<uint8_t>(location >> 8);
    m.vga.crtc[0x0F] = static_cast<uint8_t>(location);
}

uint8_t crtc_read(Machine& m, uint16_t port)
{
    if (port == CRTC_INDEX_PORT) {
        return m.vga.crtc_index;
    }
    return m.vga.crtc_index < sizeof m.vga.crtc ? m.vga.crtc[m.vga.crtc_index] : 0xFF;
}

void crtc_write(Machine& m, uint16_t port, uint8_t value)
{
    if (port == CRTC_INDEX_PORT) {
        m.vga.crtc_index = value;
    } else if (m.vga.crtc_index < sizeof m.vga.crtc) {
        m.vga.crtc[m.vga.crtc_index] = value;
    }
}

}  // namespace host
