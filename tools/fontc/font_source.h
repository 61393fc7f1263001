// Text-art font sources: blocks of 8x16 glyphs drawn with '.' and '#', turned into the
// 4,096-byte tables the VGA character generator takes (16 bytes a glyph, bit 7 leftmost).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int GLYPH_ROWS = 16;
constexpr int GLYPH_COUNT = 256;
using Font = std::array<uint8_t, GLYPH_COUNT * GLYPH_ROWS>;

struct FontSource {
    std::string name;  // shown in error messages
    std::string text;
};

// Builds the font from its sources, in order. A glyph may be defined once only; codes no source
// draws stay blank. Named blocks are marks and bases for "compose" lines, which are joined once
// every source is read, so a shared source can put accents on each font's own letters. With
// `bold`, every drawn and composed glyph is widened by one pixel to the right where that closes
// no gap, the way the 1-pixel designs of a ROM face are thickened for a CRT; the line and block
// graphics are not.
// Throws std::runtime_error naming the source and line of a fault.
Font build_font(const std::vector<FontSource>& sources, bool bold = false);

// Reads the named files (text, a mebibyte at most each) and builds the font from them; a file
// that cannot be read or is not text throws as a fault does, naming the file.
Font build_font_from_files(const std::vector<std::string>& paths, bool bold = false);

// The code page 437 line and block graphics, 0xB0 to 0xDF, worked out from which arms of a
// cell each glyph joins and whether they are single or double lines.
void draw_box_graphics(Font& font, std::array<bool, GLYPH_COUNT>& defined);
