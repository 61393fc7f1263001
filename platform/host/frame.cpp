// The screen in RGB (KeptFrame, render_frame): the Screen's DAC entries through a table of
// their colours, converted again only where the screen changed: its lines, and at a change of
// colours the lines showing an entry whose colour changed.
#include <cstring>

#include "platform/host/screen.h"

namespace host {
namespace {

// Lines [top, bottom) of the screen into the frame, four pixels (twelve bytes) at a time as
// three 32-bit stores: a line's 640 pixels are whole groups of four.
void convert(KeptFrame& k, int top, int bottom)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "colours are packed red first");
    const Screen& s = k.screen;
    // Plain pointers: stores through uint8_t may alias anything, so element access would
    // reload both vectors' storage at every pixel.
    const uint8_t* entry = s.entries.data() + size_t(top) * s.width;
    const uint8_t* end = s.entries.data() + size_t(bottom) * s.width;
    uint8_t* out = k.frame.rgb.data() + size_t(top) * s.width * 3;
    const uint32_t* colours = k.colours;
    for (; entry < end; entry += 4, out += 12) {
        const uint32_t c0 = colours[entry[0]], c1 = colours[entry[1]];
        const uint32_t c2 = colours[entry[2]], c3 = colours[entry[3]];
        const uint32_t w0 = c0 | c1 << 24, w1 = c1 >> 8 | c2 << 16, w2 = c2 >> 16 | c3 << 8;
        std::memcpy(out, &w0, 4);
        std::memcpy(out + 4, &w1, 4);
        std::memcpy(out + 8, &w2, 4);
    }
}

}  // namespace

bool update_frame(KeptFrame& k, const Machine& m)
{
    if (!update_screen(k.screen, m)) {
        return false;
    }
    Screen& s = k.screen;
    if (!s.recoloured) {
        convert(k, s.changed_top, s.changed_bottom);
        return true;
    }
    uint32_t colours[256];
    for (int entry = 0; entry < 256; ++entry) {
        const Rgb c = screen_colour(s, static_cast<uint8_t>(entry));
        colours[entry] = uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16;
    }
    if (s.reshaped) {
        std::memcpy(k.colours, colours, sizeof colours);
        k.frame.width = s.width;
        k.frame.height = s.height;
        k.frame.rgb.resize(size_t(s.width) * s.height * 3);
        convert(k, 0, s.height);
        return true;
    }
    // New colours: the lines that changed, and those showing an entry that looks different.
    const EntrySet changed = entries_changed(k.colours, colours);
    std::memcpy(k.colours, colours, sizeof colours);
    bool converted = false;
    int run = -1;  // the first line of the run of lines to convert, -1 none
    for (int y = 0; y <= s.height; ++y) {
        const bool due = y < s.height && ((y >= s.changed_top && y < s.changed_bottom) ||
                                          line_shows_any(s, y, changed));
        if (due && run < 0) {
            run = y;
        } else if (!due && run >= 0) {
            convert(k, run, y);
            converted = true;
            run = -1;
        }
    }
    return converted;
}

Frame render_frame(const Machine& m)
{
    KeptFrame k;
    update_frame(k, m);
    return std::move(k.frame);
}

}  // namespace host
