// The intro's picture: a synthwave dusk for the magazine. A banded sky with stars, a slit sun
// setting behind two ranges of hills, a neon grid floor running to the horizon, the chrome
// "HALVOMA" logo across the top, and on the right a small window whose white pane is the box
// the greetings are typed into (x 412-631, y 210-245, colour 8).
#pragma once

#include "tools/fontc/font_source.h"
#include "tools/picture/picture_stream.h"

struct Picture {
    Pixels pixels;
    Palette8 palette;
};

// text_font draws the lettering on the window's title bar and the signature.
Picture draw_scene(const Font& text_font);

// The text box, which must hold colour 8 (white) only.
constexpr int BOX_LEFT = 412, BOX_TOP = 210, BOX_RIGHT = 631, BOX_BOTTOM = 245;
constexpr uint8_t BOX_COLOUR = 8;
