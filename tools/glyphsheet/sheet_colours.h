// The glyph sheet's colours, which the picture's palette must provide: white as background and
// 21 greys from light to dark for the soft edges and the stems of the glyphs.
#pragma once

#include <cstdint>

constexpr uint8_t SHEET_BACKGROUND = 8;
constexpr uint8_t SHEET_INK_FIRST = 9;  // the lightest grey; SHEET_INK_FIRST + 20 the darkest
constexpr int SHEET_INK_LEVELS = 21;

struct Rgb {
    uint8_t r, g, b;
};

// Level 1 is the faintest edge, level SHEET_INK_LEVELS full ink: a dark grey with a touch of
// blue, so the darkest steps are faintly tinted and the light ones near neutral.
constexpr Rgb sheet_ink_rgb(int level)
{
    const int r = 255 - (255 - 22) * level / SHEET_INK_LEVELS;
    const int g = 255 - (255 - 24) * level / SHEET_INK_LEVELS;
    const int b = 255 - (255 - 40) * level / SHEET_INK_LEVELS;
    return {uint8_t(r), uint8_t(g), uint8_t(b)};
}
