// The greetings typed into the two-line box on the picture, one glyph a BIOS tick, page
// over page, for three passes or until Esc is seen.
//
// GlyphSheet: 320 pixels a row, one byte a pixel, colour 8 (white) as background. Cells of
// 10 x 18 for the codes 0x20..0x7F in three bands of 32 whose top rows are 0, 19 and 38.
// GreetingsText: 1 next line, 2 end of page, 3 end of pass, 0x20..0x7F a glyph.
#pragma once

#include <stdint.h>

// Passes of the greetings text after which it started again: set to 0 by the sequence before
// the show begins, then read and advanced by the writer alone.
extern uint16_t pass_count;

// Window offsets in window position 2 (64 KiB granularity): the box's first cell is at
// screen x 412, y 210.
constexpr uint16_t TEXT_WINDOW_POSITION = 2;
constexpr uint16_t TEXT_PEN_START = 3740;
constexpr uint16_t GLYPH_STEP = 10;
// 18 rows of 640 less the 22 glyphs of a line: the start of the box's second line.
constexpr uint16_t NEXT_LINE_STEP = 11300;

// Byte offset into GlyphSheet of the top left pixel of the cell of code c (0x20..0x7F).
uint16_t glyph_cell(uint8_t code);

// Copies the 10 x 18 cell at source in GlyphSheet, background and all, to destination in
// the video window; rows are 320 bytes apart in the sheet and 640 on screen.
void blit_glyph(uint16_t source, uint16_t destination);

// The last scan code the keyboard sent: one read of the keyboard controller's data port.
uint8_t read_scan_code();

// Types text of size bytes; a byte other than the control codes and the glyph codes is
// skipped, and the end of the block counts as an end of pass.
void type_text(const uint8_t* text, uint32_t size);

// Types the embedded GreetingsText.
void run_text_writer();
