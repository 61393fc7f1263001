// The credits screen on the virtual PC's text screen, made from the DOS prompt at power-on
// and from a screen that DOS has filled to its bottom row.
#include "display/credits_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/host/machine.h"
#include "platform/pc.h"

namespace {

struct Line {
    int row;
    int column;
    const char* text;
};

const Line LAYOUT[] = {
    {10, 20, "Drelm present little intro for Halvoma"},
    {11, 33, "Thnx to Dolp"},
    {13, 44, "Halvink : Sulb"},
    {14, 44, "music   : Zavu"},
};

// The character each cell should hold: the message where it stands, 0 elsewhere; the
// indentation TABs leave spaces.
char expected_at(int row, int column)
{
    for (const Line& line : LAYOUT) {
        const int length = static_cast<int>(std::strlen(line.text));
        if (row == line.row && column >= line.column && column < line.column + length) {
            return line.text[column - line.column];
        }
    }
    return 0;
}

void fill_screen_to_the_bottom_row()
{
    set_cursor_position(0, 0);
    for (int cell = 0; cell < 80 * 25 - 1; ++cell) {
        dos_put_char(static_cast<uint8_t>('a' + cell % 26));
    }
    ASSERT_EQ(host::cursor_row(), 24);
}

class CreditsScreen : public testing::TestWithParam<bool> {};

TEST_P(CreditsScreen, ShowsTheLayoutAndBlanksEveryOtherCell)
{
    host::reset_machine();
    if (GetParam()) {
        fill_screen_to_the_bottom_row();
    }
    std::vector<uint8_t> attributes;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            attributes.push_back(host::text_cell(row, column).attribute);
        }
    }
    // The glyph that code 255 shows before: drawn, so that a load of it would show. (Both
    // the ROM font's and the TextFont's are blank.)
    std::vector<uint8_t>& font = host::machine().vga.font;
    for (int row = 0; row < 16; ++row) {
        font[255 * 32 + row] = static_cast<uint8_t>(0x81 | row << 2);
    }
    const std::vector<uint8_t> glyph_255(&font[255 * 32], &font[255 * 32 + 16]);

    show_credits();

    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const host::TextCell cell = host::text_cell(row, column);
            const char want = expected_at(row, column);
            if (want == 0) {
                EXPECT_TRUE(cell.character == 0 || cell.character == ' ')
                    << "row " << row << " column " << column << ": " << int{cell.character};
            } else {
                EXPECT_EQ(cell.character, want) << "row " << row << " column " << column;
            }
            EXPECT_EQ(cell.attribute, attributes[row * 80 + column]);
        }
    }
    EXPECT_EQ(host::text_cell(13, 52).character, ':');
    EXPECT_EQ(host::text_cell(14, 52).character, ':');
    EXPECT_EQ(host::cursor_row(), 14);
    EXPECT_EQ(host::cursor_column(), 58);

    for (int glyph = 0; glyph < 255; ++glyph) {
        ASSERT_EQ(std::memcmp(&font[glyph * 32], &TextFont[glyph * 16], 16), 0) << glyph;
    }
    EXPECT_EQ(std::memcmp(&font[255 * 32], glyph_255.data(), 16), 0);
}

INSTANTIATE_TEST_SUITE_P(FromThePromptAndFromAFullScreen, CreditsScreen, testing::Bool());

}  // namespace
