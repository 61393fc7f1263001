/*
 * Checks the two committed fonts and the builder that makes them. The first test rebuilds both
 * blocks from their text sources; the next three look at the committed glyphs themselves, through
 * ink_rows for vertical extent and pixel for single dots. The last two feed build_font small
 * sources written in the test, for its error messages and for composing and thickening glyphs.
 */
#include "tools/fontc/font_source.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

#include "tests/assets/block_files.h"

namespace {

Font committed(const std::string& name)
{
    const std::vector<uint8_t> block = read_block(name);
    Font font{};
    EXPECT_EQ(block.size(), font.size()) << name;
    // The size check above does not stop the test, so the copy takes the shorter of the two
    // lengths; rows missing from a short block stay zero.
    std::copy(block.begin(), block.begin() + long(std::min(block.size(), font.size())),
              font.begin());
    return font;
}

// First and last rows holding ink, or {-1, -1}.
std::pair<int, int> ink_rows(const Font& font, int code)
{
    int first = -1, last = -1;
    for (int row = 0; row < GLYPH_ROWS; ++row) {
        // Each glyph is GLYPH_ROWS bytes, top row first: row 2 of code 0x41 is byte 0x41 * 16 + 2
        // = 1042.
        if (font[code * GLYPH_ROWS + row]) {
            if (first < 0) {
                first = row;
            }
            last = row;
        }
    }
    return {first, last};
}

bool pixel(const Font& font, int code, int x, int y)
{
    // The top bit is the leftmost pixel: x = 3 tests 0x10.
    return font[code * GLYPH_ROWS + y] & (0x80 >> x);
}

const std::vector<std::string> TEXT_FONT_SOURCES = {"assets/fonts/text_font.txt",
                                                    "assets/fonts/cp437.txt"};
const std::vector<std::string> ROM_FONT_SOURCES = {"assets/fonts/rom_font.txt",
                                                   "assets/fonts/cp437.txt"};

std::vector<std::string> paths(const std::vector<std::string>& relative)
{
    std::vector<std::string> out;
    for (const std::string& r : relative) {
        out.push_back(source_path(r));
    }
    return out;
}

}  // namespace

TEST(Fonts, CommittedBlocksAreRebuiltFromTheirSources)
{
    EXPECT_EQ(build_font_from_files(paths(TEXT_FONT_SOURCES)), committed("text_font.bin"));
    // Only this font is built with the flag that thickens strokes; without it the rebuild would
    // differ from the committed block.
    EXPECT_EQ(build_font_from_files(paths(ROM_FONT_SOURCES), true), committed("rom_font.bin"));
}

TEST(Fonts, BlankOnlyAt00_20AndFF)
{
    for (const char* name : {"text_font.bin", "rom_font.bin"}) {
        const Font font = committed(name);
        for (int code = 0; code < GLYPH_COUNT; ++code) {
            const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
            // Equality checks both directions: a blank code must have no ink, and every other code
            // must have some.
            EXPECT_EQ(ink_rows(font, code).first < 0, blank) << name << " " << std::hex << code;
        }
    }
}

TEST(Fonts, TextFontKeepsItsRowsForEveryPrintableCode)
{
    const Font font = committed("text_font.bin");
    const std::string descenders = ",;JYZfgjpqyz";
    for (int code = 0x21; code <= 0x7E; ++code) {
        const auto [first, last] = ink_rows(font, code);
        const char c = char(code);
        SCOPED_TRACE(std::string("glyph '") + c + "'");
        EXPECT_GE(first, 1);  // rows 0, 14 and 15 stay empty
        EXPECT_LE(last, 13);
        // J is both a tail and a capital, so it must end on row 13 and still start on row 1. Q is
        // not in the list and must end on the baseline like the other capitals.
        const bool tail = descenders.find(c) != std::string::npos;
        const bool capital_or_digit = std::isupper(code) || std::isdigit(code);
        if (tail) {
            // Punctuation outside the list falls through both branches and is held only to the
            // range of rows 1 to 13.
            EXPECT_EQ(last, 13);
        } else if (capital_or_digit || std::islower(code)) {
            EXPECT_EQ(last, 11);  // the baseline
        }
        if (capital_or_digit) {
            EXPECT_EQ(first, 1);
        }
    }
}

TEST(Fonts, LineGraphicsJoinAtTheCellEdges)
{
    // Neighbouring line glyphs meet: single lines on column 3 and row 7, double lines on
    // columns 2 and 4 and rows 6 and 8, running to the cell's edges.
    const Font font = committed("text_font.bin");
    // The clear pixels matter as much as the set ones: 0xCD has ink on rows 6 and 8 but none on
    // row 7, which keeps a double line from being filled in. 0xDC, the lower half block, changes
    // from clear to set between rows 7 and 8.
    const struct {
        int code;
        int x, y;
        bool set;
    } cases[] = {
        {0xC4, 0, 7, true},  {0xC4, 7, 7, true},  {0xB3, 3, 0, true},  {0xB3, 3, 15, true},
        {0xCD, 0, 6, true},  {0xCD, 7, 8, true},  {0xCD, 3, 7, false}, {0xBA, 2, 0, true},
        {0xBA, 4, 15, true}, {0xBA, 3, 7, false}, {0xC9, 2, 15, true}, {0xC9, 7, 6, true},
        {0xC9, 4, 8, true},  {0xC9, 3, 7, false}, {0xCE, 2, 0, true},  {0xCE, 3, 6, false},
        {0xDB, 0, 0, true},  {0xDB, 7, 15, true}, {0xDC, 0, 7, false}, {0xDC, 0, 8, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixel(font, c.code, c.x, c.y), c.set)
            << std::hex << c.code << std::dec << " at " << c.x << "," << c.y;
    }
}

TEST(Fonts, SourceFaultsNameTheLine)
{
    std::string block;
    // Sixteen empty rows of 9 bytes each, newline included, so substr can drop or keep whole rows.
    for (int i = 0; i < 16; ++i) {
        block += "........\n";
    }
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a glyph drawn twice", "= 41\n" + block + "= 41\n" + block, "f:18: glyph 41"},
        {"a short block", "= 41\n" + block.substr(0, 9 * 15), "f:17:"},
        {"a row too wide", "= 41\n.........\n" + block, "f:2:"},
        {"a stray pixel", "= 41\n.......x\n" + block.substr(9), "f:2:"},
        {"a bad code", "= 4G\n" + block, "f:1:"},
        {"a compose of an undrawn glyph", "compose 82 65 acute\n", "f:1: glyph 65"},
        {"stray text", "hello\n", "f:1:"},
    };
    for (const auto& c : cases) {
        try {
            build_font({{"f", c.text}});
            // Reached only when build_font did not throw, which means the faulty source was taken.
            ADD_FAILURE() << c.what << " accepted";
        } catch (const std::runtime_error& e) {
            // The expected text is only a part of the message, so the rest of its wording may
            // change freely.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(Fonts, ComposedGlyphsJoinTheirPartsAndBoldKeepsGaps)
{
    // One header names two glyphs drawn side by side, the letter in the left 8 columns and the
    // mark in the right 8, with a space between.
    std::string block = "= 65 acute\n";
    for (int row = 0; row < 16; ++row) {
        block += row == 2   ? "#.#..... ........\n"
                 : row == 3 ? "........ ....#...\n"
                            : "........ ........\n";
    }
    // Thickening adds a pixel to the right of each stroke unless that would close a gap. Row 2 is
    // 0xA0: plain smearing would give 0xA0 | 0x50 = 0xF0, but the pixel between the two strokes
    // stays clear, leaving 0xB0. The mark on row 3 has free space and goes from 0x08 to 0x0C.
    const Font font = build_font({{"f", block + "compose 82 65 acute\n"}}, true);
    EXPECT_EQ(font[0x82 * GLYPH_ROWS + 2], 0xB0);  // #.#. -> #.##: the gap stays open
    EXPECT_EQ(font[0x82 * GLYPH_ROWS + 3], 0x0C);  // the mark, thickened
    EXPECT_EQ(font[0x65 * GLYPH_ROWS + 2], 0xB0);
}
