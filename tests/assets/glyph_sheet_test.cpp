/*
 * Checks the committed glyph sheet, a picture of SHEET_WIDTH bytes a row with one colour index a
 * pixel. It is compared with a fresh rendering of the face, then examined for cell positions,
 * colours, stray ink, blank cells and a common baseline. The tests share one copy through sheet()
 * and reach a glyph through cell_offset, the offset of its cell's top left pixel.
 */
#include "tools/glyphsheet/glyph_sheet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/assets/block_files.h"
#include "tools/glyphsheet/sheet_colours.h"

namespace {

const std::vector<uint8_t>& sheet()
{
    // Static, so the file is read once, at the first call, and later calls return the same block.
    static const std::vector<uint8_t> block = read_block("glyph_sheet.bin");
    return block;
}

uint8_t cell_pixel(int code, int row, int column)
{
    return sheet()[size_t(cell_offset(code) + row * SHEET_WIDTH + column)];
}

// First and last cell rows holding ink, or {-1, -1} for a blank cell.
std::pair<int, int> ink_rows(int code)
{
    int first = -1, last = -1;
    for (int row = 0; row < CELL_HEIGHT; ++row) {
        for (int column = 0; column < CELL_WIDTH; ++column) {
            // Any colour other than the background counts as ink, even the faintest level at a
            // glyph's edge.
            if (cell_pixel(code, row, column) != SHEET_BACKGROUND) {
                if (first < 0) {
                    first = row;
                }
                last = row;
            }
        }
    }
    return {first, last};
}

}  // namespace

TEST(GlyphSheet, CommittedBlockIsRenderedFromTheFace)
{
    EXPECT_EQ(build_glyph_sheet(SHEET_FONT_PATH), sheet());
}

TEST(GlyphSheet, CellsSitInThreeBands19RowsApart)
{
    const struct {
        int code, column, row;
    } cases[] = {{0x21, 10, 0}, {0x41, 10, 19}, {0x61, 10, 38}, {0x5F, 310, 19}, {0x7F, 310, 38}};
    // Bands begin at codes 0x20, 0x40 and 0x60, with cells 10 pixels wide: 0x5F is cell 31 of the
    // second band, so column 310, row 19.
    for (const auto& c : cases) {
        EXPECT_EQ(cell_offset(c.code), c.row * SHEET_WIDTH + c.column) << std::hex << c.code;
    }
    // The last cell's bottom right pixel: row 38 + 17 = 55 and column 310 + 9 = 319. Cells are
    // thus 18 rows tall, leaving one spare row between bands.
    EXPECT_EQ(cell_offset(0x7F) + (CELL_HEIGHT - 1) * SHEET_WIDTH + CELL_WIDTH - 1,
              55 * SHEET_WIDTH + 319);
}

TEST(GlyphSheet, WhiteBackgroundAnd21GreysOnly)
{
    ASSERT_EQ(sheet().size(), size_t(SHEET_BYTES));
    std::set<uint8_t> colours(sheet().begin(), sheet().end());
    std::set<uint8_t> expected{SHEET_BACKGROUND};
    for (int i = 0; i < SHEET_INK_LEVELS; ++i) {
        expected.insert(uint8_t(SHEET_INK_FIRST + i));
    }
    // Comparing whole sets finds both a colour that does not belong and an ink level that no pixel
    // uses.
    EXPECT_EQ(colours, expected);
    for (int level = 1; level <= SHEET_INK_LEVELS; ++level) {
        const Rgb c = sheet_ink_rgb(level);
        // Levels count from 1 here, though their colour indexes start at SHEET_INK_FIRST. A grey
        // may be slightly tinted: its components may lie up to 20 apart.
        EXPECT_LE(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 20) << level;
    }
}

// The writer copies cells only: ink in the rows between the bands or below the last one
// (18, 37, 56 onward) would be a part of a glyph never shown, a descender's last row.
TEST(GlyphSheet, EveryGlyphLiesInsideItsCell)
{
    // Marks the pixels of all 96 cells first, so that whatever stays unmarked must be background.
    std::vector<bool> in_cell(sheet().size());
    for (int code = 0x20; code <= 0x7F; ++code) {
        for (int row = 0; row < CELL_HEIGHT; ++row) {
            for (int column = 0; column < CELL_WIDTH; ++column) {
                in_cell[size_t(cell_offset(code) + row * SHEET_WIDTH + column)] = true;
            }
        }
    }
    for (size_t at = 0; at < sheet().size(); ++at) {
        if (!in_cell[at]) {
            EXPECT_EQ(sheet()[at], SHEET_BACKGROUND)
                << "row " << at / SHEET_WIDTH << ", column " << at % SHEET_WIDTH;
        }
    }
    // The deepest glyphs must reach the last cell row, which shows that the cell height is fully
    // used and that no descender ends early.
    for (const char code : std::string("gjpqy|")) {
        EXPECT_EQ(ink_rows(code).second, CELL_HEIGHT - 1) << code;
    }
}

TEST(GlyphSheet, BlankCellsAndInkedCells)
{
    for (int code = 0x20; code <= 0x7F; ++code) {
        EXPECT_EQ(ink_rows(code).first < 0, sheet_cell_blank(code)) << std::hex << code;
    }
}

TEST(GlyphSheet, DigitsCapitalsAndLowerCaseShareOneBaseline)
{
    for (int code = 0x20; code <= 0x7E; ++code) {
        const bool digit = code >= '0' && code <= '9';
        const bool capital = code >= 'A' && code <= 'Z' && code != 'Q' && code != 'J';
        // Small letters with neither ascender nor descender; Q and J are left out above, so their
        // lowest row is not checked.
        const bool small = std::string("acemnorsuvwxz").find(char(code)) != std::string::npos;
        if (!digit && !capital && !small) {
            continue;
        }
        const auto [first, last] = ink_rows(code);
        // Digits and capitals also share a top row; small letters are checked at the bottom only.
        if (!small) {
            EXPECT_EQ(first, 2) << char(code);
        }
        // Two rows are allowed for the baseline, so glyphs may end one row apart.
        EXPECT_GE(last, 14) << char(code);
        EXPECT_LE(last, 15) << char(code);
    }
}
