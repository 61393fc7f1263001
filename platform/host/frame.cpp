// The screen in RGB (KeptFrame, render_frame): the Screen's DAC entries through a table of
// their colours, converted again only where the screen changed.
#include <cstring>

#include "platform/host/screen.h"

namespace host {
namespace {

// Lines [top, bottom) of the screen into the frame. Each colour is four bytes, so that a pixel
// is one store; the fourth byte is overwritten by the next pixel, and the range's last pixel
// is stored as three, which leaves the line after the range as it was.
void convert(KeptFrame& k, int top, int bottom)
{
    const Screen& s = k.screen;
    if (top >= bottom) {
        return;
    }
    // Plain pointers: stores through uint8_t may alias anything, so element access would
    // reload both vectors' storage at every pixel.
    const size_t first = size_t(top) * s.width;
    const size_t last = size_t(bottom) * s.width - 1;
    const uint8_t* entry = s.entries.data();
    uint8_t* out = k.frame.rgb.data() + first * 3;
    for (size_t i = first; i < last; ++i, out += 3) {
        std::memcpy(out, k.colours[entry[i]], 4);
    }
    std::memcpy(out, k.colours[entry[last]], 3);
}

}  // namespace

bool update_frame(KeptFrame& k, const Machine& m)
{
    if (!update_screen(k.screen, m)) {
        return false;
    }
    const Screen& s = k.screen;
    if (!s.recoloured) {
        convert(k, s.changed_top, s.changed_bottom);
        return true;
    }
    for (int entry = 0; entry < 256; ++entry) {
        const Rgb c = screen_colour(s, static_cast<uint8_t>(entry));
        k.colours[entry][0] = c.r;
        k.colours[entry][1] = c.g;
        k.colours[entry][2] = c.b;
    }
    k.frame.width = s.width;
    k.frame.height = s.height;
    k.frame.rgb.resize(size_t(s.width) * s.height * 3);
    convert(k, 0, s.height);
    return true;
}

Frame render_frame(const Machine& m)
{
    KeptFrame k;
    update_frame(k, m);
    return std::move(k.frame);
}

}  // namespace host
