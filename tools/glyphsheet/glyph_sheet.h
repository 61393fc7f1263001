// The glyph sheet: 96 cells of 10x18 for codes 0x20-0x7F in three bands of 32, the bands 19 rows
// apart, rendered anti-aliased from a TrueType face into the sheet's greys on white.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int SHEET_WIDTH = 320;
constexpr int SHEET_BYTES = 19580;
constexpr int CELL_WIDTH = 10;
constexpr int CELL_HEIGHT = 18;
constexpr int BAND_PITCH_ROWS = 19;

// Sheet byte offset of the top left pixel of the cell of code (0x20-0x7F).
constexpr int cell_offset(int code)
{
    const int band = (code - 0x20) / 32;
    return band * BAND_PITCH_ROWS * SHEET_WIDTH + (code - 0x20 - band * 32) * CELL_WIDTH;
}

// Codes whose cells stay plain background.
bool sheet_cell_blank(int code);

// Renders the sheet from the face in font_path. Throws std::runtime_error if FreeType fails.
std::vector<uint8_t> build_glyph_sheet(const std::string& font_path);

// The face the committed sheet is rendered from (Debian's fonts-dejavu-core).
extern const char* const SHEET_FONT_PATH;
