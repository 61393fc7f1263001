#include "display/credits_screen.h"

#include "assets/assets.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"

namespace {

// Codes 0 to 254: code 255 keeps the glyph that the character generator already holds,
// and the font's own last glyph is never loaded.
constexpr uint16_t LOADED_GLYPHS = 255;
constexpr uint16_t FIRST_CODE = 0;
constexpr uint8_t FONT_BLOCK = 0;

// Code 0 is blank in the TextFont. One output per cell of the text screen blanks it
// wherever the cursor stood: past the bottom row DOS scrolls a blank row in.
constexpr uint16_t SCREEN_CELLS = TEXT_COLUMNS * TEXT_ROWS;
constexpr uint8_t BLANK_CODE = 0;

}  // namespace

void show_credits()
{
    load_text_font(TextFont, LOADED_GLYPHS, FIRST_CODE, FONT_BLOCK, TEXT_CELL_LINES);
    for (uint16_t cell = 0; cell < SCREEN_CELLS; ++cell) {
        dos_put_char(BLANK_CODE);
    }
    set_cursor_position(CREDITS_ROW, CREDITS_COLUMN);
    dos_put_string(reinterpret_cast<const char*>(CreditsMessage));
}
