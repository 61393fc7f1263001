// The screen as the viewer sees it, drawn the way DOSBox draws its screenshots: text mode
// 640x400 in 8-pixel-wide cells, 640x480 graphics from video memory, every colour through the
// DAC with its 6-bit components widened to 8 bits as (c << 2) | (c >> 4).
//
// Text attributes: bits 0-3 foreground, bits 4-7 background (blink off: 16 backgrounds). The
// attribute controller's palette registers of mode 3 map the 16 colours to DAC entries.
// The cursor blinks, 16 frames on and 16 off, over its scan lines of CRTC 0x0A-0x0B.
#include <cstring>

#include "platform/host/devices.h"

namespace host {
namespace {

constexpr uint8_t ATTRIBUTE_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr uint64_t CURSOR_BLINK_FRAMES = 16;

struct Rgb {
    uint8_t r, g, b;
};

Rgb dac_colour(const Vga& vga, uint8_t entry)
{
    auto widen = [](uint8_t c) { return static_cast<uint8_t>(c << 2 | c >> 4); };
    const uint8_t* c = vga.dac + entry * 3;
    return {widen(c[0]), widen(c[1]), widen(c[2])};
}

void render_text(const Machine& m, Frame& f)
{
    const Vga& vga = m.vga;
    f.width = 640;
    f.height = 400;
    f.rgb.resize(f.width * f.height * 3);
    const int cursor = vga.crtc[0x0E] << 8 | vga.crtc[0x0F];
    const int cursor_start = vga.crtc[0x0A] & 0x1F;
    const int cursor_end = vga.crtc[0x0B] & 0x1F;
    const bool cursor_on = !(vga.crtc[0x0A] & 0x20) && (vga.frames / CURSOR_BLINK_FRAMES) % 2 == 0;
    for (int cell = 0; cell < TEXT_ROWS * TEXT_COLUMNS; ++cell) {
        const uint8_t character = m.memory[TEXT_BUFFER + 2 * cell];
        const uint8_t attribute = m.memory[TEXT_BUFFER + 2 * cell + 1];
        const Rgb fg = dac_colour(vga, ATTRIBUTE_PALETTE[attribute & 0x0F]);
        const Rgb bg = dac_colour(vga, ATTRIBUTE_PALETTE[attribute >> 4]);
        const uint8_t* glyph = vga.font.data() + character * 32;
        const int x0 = (cell % TEXT_COLUMNS) * 8;
        const int y0 = (cell / TEXT_COLUMNS) * 16;
        for (int row = 0; row < 16; ++row) {
            uint8_t bits = glyph[row];
            if (cell == cursor && cursor_on && row >= cursor_start && row <= cursor_end) {
                bits = 0xFF;
            }
            uint8_t* out = f.rgb.data() + ((y0 + row) * f.width + x0) * 3;
            for (int x = 0; x < 8; ++x, out += 3) {
                const Rgb c = (bits & (0x80 >> x)) ? fg : bg;
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
            }
        }
    }
}

void render_graphics(const Machine& m, Frame& f)
{
    f.width = 640;
    f.height = 480;
    f.rgb.resize(f.width * f.height * 3);
    // Each colour as four bytes, so that a pixel is one store; the fourth byte is overwritten
    // by the next pixel, and the last pixel is stored as three.
    uint8_t colours[256][4];
    for (int entry = 0; entry < 256; ++entry) {
        const Rgb c = dac_colour(m.vga, static_cast<uint8_t>(entry));
        colours[entry][0] = c.r;
        colours[entry][1] = c.g;
        colours[entry][2] = c.b;
        colours[entry][3] = 0;
    }
    // Plain pointers: stores through uint8_t may alias anything, so element access would
    // reload both vectors' storage at every pixel.
    const uint8_t* pixel = m.vga.video_memory.data();
    uint8_t* out = f.rgb.data();
    const int last = f.width * f.height - 1;
    for (int i = 0; i < last; ++i, out += 3) {
        std::memcpy(out, colours[pixel[i]], 4);
    }
    std::memcpy(out, colours[pixel[last]], 3);
}

}  // namespace

void render_frame(const Machine& m, Frame& f)
{
    if (m.vga.mode == VideoMode::Text80x25) {
        render_text(m, f);
    } else {
        render_graphics(m, f);
    }
}

Frame render_frame(const Machine& m)
{
    Frame f;
    render_frame(m, f);
    return f;
}

}  // namespace host
