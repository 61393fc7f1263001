/*
 * Types a stream of glyph and control bytes into video memory, paced by waits on the tick.
 * type_text places the window once, then repeats type_pass until Esc or the last pass; each pass
 * turns a glyph byte into a sheet offset with glyph_cell and copies the cell with blit_glyph. The
 * pen is a 16-bit offset in that one window, so the whole box has to lie inside it.
 */
#include "display/text_writer.h"

#include "assets/assets.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"
#include "platform/tick_delay.h"

uint16_t pass_count;

namespace {

constexpr uint8_t NEXT_LINE = 1;
constexpr uint8_t END_OF_PAGE = 2;
constexpr uint8_t END_OF_PASS = 3;
constexpr uint8_t FIRST_GLYPH = 0x20;
constexpr uint8_t LAST_GLYPH = 0x7F;

constexpr uint16_t GLYPH_WIDTH = 10;
constexpr uint16_t GLYPH_ROWS = 18;
constexpr uint16_t SHEET_WIDTH = 320;
constexpr uint8_t GLYPHS_PER_BAND = 32;
// 18 sheet rows a band; with the column term of bands 1 and 2 running one and two rows past
// the band's first row, the bands come out 19 rows apart.
constexpr uint16_t BAND_BYTES = GLYPH_ROWS * SHEET_WIDTH;

constexpr uint16_t GLYPH_HOLD_TICKS = 1;
constexpr uint16_t PAGE_HOLD_TICKS = 15;
constexpr uint16_t PASS_HOLD_TICKS = 50;
constexpr uint16_t LAST_PASS = 2;

// Types one pass from the box's first cell; true when Esc was seen.
bool type_pass(const uint8_t* text, uint32_t size)
{
    uint16_t pen = TEXT_PEN_START;
    for (uint32_t at = 0;;) {
        // Running out of text reads as an end of pass, which is the loop's way out for a block
        // without that code; an empty text just waits 50 ticks.
        const uint8_t byte = at < size ? text[at++] : END_OF_PASS;
        if (byte == NEXT_LINE) {
            pen = static_cast<uint16_t>(pen + NEXT_LINE_STEP);
        } else if (byte == END_OF_PAGE) {
            wait_ticks(PAGE_HOLD_TICKS);
            pen = TEXT_PEN_START;
        } else if (byte == END_OF_PASS) {
            wait_ticks(PASS_HOLD_TICKS);
            return false;
        } else if (byte >= FIRST_GLYPH && byte <= LAST_GLYPH) {
            blit_glyph(glyph_cell(byte), pen);
            pen = static_cast<uint16_t>(pen + GLYPH_STEP);
            wait_ticks(GLYPH_HOLD_TICKS);
            if (read_scan_code() == SCAN_ESC) {
                return true;
            }
        }
    }
}

}  // namespace

uint16_t glyph_cell(uint8_t code)
{
    const uint8_t index = static_cast<uint8_t>(code - FIRST_GLYPH);
    const uint8_t band = index / GLYPHS_PER_BAND;
    // The index is not reduced to its band, so it adds 32 * 10 = 320 bytes, one sheet row, per
    // band. Code 0x41: index 33, band 1, 5760 + 330 = 6090, which is row 19, column 10.
    return static_cast<uint16_t>(band * BAND_BYTES + index * GLYPH_WIDTH);
}

void blit_glyph(uint16_t source, uint16_t destination)
{
    for (uint16_t row = 0; row < GLYPH_ROWS; ++row) {
        for (uint16_t column = 0; column < GLYPH_WIDTH; ++column) {
            video_store(static_cast<uint16_t>(destination + column), GlyphSheet[source + column]);
        }
        source = static_cast<uint16_t>(source + SHEET_WIDTH);
        destination = static_cast<uint16_t>(destination + SCREEN_WIDTH);
    }
}

uint8_t read_scan_code()
{
    return port_in8(KEYBOARD_DATA_PORT);
}

void type_text(const uint8_t* text, uint32_t size)
{
    set_window_position(TEXT_WINDOW_POSITION);
    // From 0, the count goes to 1 and 2 and the third pass ends the loop. Esc ends it before the
    // count is tested or advanced.
    while (!type_pass(text, size) && pass_count < LAST_PASS) {
        ++pass_count;
    }
}

void run_text_writer()
{
    type_text(GreetingsText, GREETINGS_TEXT_SIZE);
}
