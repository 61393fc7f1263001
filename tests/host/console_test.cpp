/*
 * Writes to the host machine's text screen through the DOS output calls, then reads back the
 * cursor and the character cells. The machine is one shared object, so each test resets it before
 * placing the cursor. Rows and columns count from 0 on an 80 by 25 screen, whose cells lie at
 * 0xB8000 as a character byte followed by an attribute byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/host/machine.h"
#include "platform/pc.h"

namespace {

TEST(Console, TabsReachTheNextMultipleOfEight)
{
    struct Case {
        const char* text;
        int column;
    };
    // A tab moves at least one column: after seven letters it goes from 7 to 8, but after eight
    // the cursor is already at 8 and goes on to 16.
    for (const Case c : {Case{"\t$", 8}, Case{"\t\t\t\t$", 32}, Case{"\t\t\t\t\t$", 40},
                         Case{"abcdefg\t$", 8}, Case{"abcdefgh\t$", 16}}) {
        host::reset_machine();
        set_cursor_position(3, 0);
        dos_put_string(c.text);
        EXPECT_EQ(host::cursor_column(), c.column) << c.text;
        EXPECT_EQ(host::cursor_row(), 3) << c.text;
    }
}

TEST(Console, LineFeedKeepsTheColumnAndCarriageReturnGoesToColumnZero)
{
    host::reset_machine();
    set_cursor_position(5, 20);
    dos_put_string("ab\ncd\r$");
    EXPECT_EQ(host::text_cell(5, 20).character, 'a');
    // "ab" leaves the cursor at column 22, and the line feed changes the row alone, so 'c' lands
    // at 22 and not under 'a'.
    EXPECT_EQ(host::text_cell(6, 22).character, 'c');
    EXPECT_EQ(host::cursor_row(), 6);
    EXPECT_EQ(host::cursor_column(), 0);
}

TEST(Console, ShowsEveryOtherByteAsItsGlyphKeepingTheAttribute)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    // The attribute byte of row 7, column 1, set beforehand to show that writing a character there
    // leaves the colours as they were.
    m.memory[0xB8000 + 2 * (7 * 80 + 1) + 1] = 0x1E;
    set_cursor_position(7, 0);
    // Bell (0x07) and backspace (0x08) take a cell each like the other two bytes, so four bytes
    // end at column 4.
    for (uint8_t c : {uint8_t{0x00}, uint8_t{0x07}, uint8_t{0x08}, uint8_t{0xFF}}) {
        dos_put_char(c);
    }
    EXPECT_EQ(host::text_cell(7, 0).character, 0x00);
    EXPECT_EQ(host::text_cell(7, 1).character, 0x07);
    EXPECT_EQ(host::text_cell(7, 1).attribute, 0x1E);
    EXPECT_EQ(host::text_cell(7, 2).character, 0x08);
    EXPECT_EQ(host::text_cell(7, 3).character, 0xFF);
    EXPECT_EQ(host::cursor_column(), 4);
}

TEST(Console, TwoThousandZerosBlankTheWholeScreenFromAnyCursorPosition)
{
    struct Case {
        int row, column;
    };
    for (const Case c : {Case{0, 0}, Case{7, 11}, Case{24, 0}, Case{24, 79}}) {
        host::reset_machine();
        // A full screen, the cursor where the case puts it.
        for (int i = 0; i < 80 * 25; ++i) {
            host::machine().memory[0xB8000 + 2 * i] = static_cast<uint8_t>('A' + i % 26);
        }
        set_cursor_position(static_cast<uint8_t>(c.row), static_cast<uint8_t>(c.column));
        // One zero for each of the 80 x 25 cells. From row 7, column 11, the first 1,429 fill the
        // screen to its end and the other 571 take seven rows and 11 cells more. That scrolls
        // eight rows away, among them the 11 old cells left of the start. Rows scrolled in are
        // spaces, which is why 0x20 passes as well as 0x00.
        for (int i = 0; i < 2000; ++i) {
            dos_put_char(0);
        }
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                const host::TextCell cell = host::text_cell(row, column);
                ASSERT_TRUE(cell.character == 0x00 || cell.character == 0x20)
                    << "from " << c.row << "," << c.column << " at " << row << "," << column;
                ASSERT_EQ(cell.attribute, 0x07);
            }
        }
    }
}

TEST(Console, ScrollsAtTheBottomWithABlankNewRow)
{
    host::reset_machine();
    set_cursor_position(24, 0);
    dos_put_string("last\n$");
    EXPECT_EQ(host::text_cell(23, 0).character, 'l');
    EXPECT_EQ(host::text_cell(24, 0).character, ' ');
    EXPECT_EQ(host::cursor_row(), 24);
    // Scrolling moves the text up but leaves the cursor's column where "last" ended.
    EXPECT_EQ(host::cursor_column(), 4);
}

TEST(Console, StopsAtTheDollarSign)
{
    host::reset_machine();
    set_cursor_position(20, 0);
    dos_put_string("ab$cd");
    EXPECT_EQ(host::text_cell(20, 2).character, ' ');
    EXPECT_EQ(host::cursor_column(), 2);
}

// Character codes are taken as stored, so a zero cell compares unequal to a space though both look
// blank.
std::string row_text(int row, int columns)
{
    std::string text;
    for (int column = 0; column < columns; ++column) {
        text += char(host::text_cell(row, column).character);
    }
    return text;
}

TEST(Console, AProgramThatEndsIsBackAtThePromptItWasStartedFrom)
{
    host::reset_machine();
    EXPECT_EQ(row_text(7, 12), "C:\\HALVOMA> ");  // at power-on, the show's folder
    set_text_mode(3);  // as the show leaves the screen: cleared, the cursor at the top
    // The prompt goes one row below the cursor, leaving row 0 empty. It is 11 characters long, so
    // the cursor rests at column 11, on the blank that the 12-column comparison includes.
    host::return_to_dos_prompt(host::machine());
    EXPECT_EQ(row_text(0, 12), std::string(12, ' '));
    EXPECT_EQ(row_text(1, 12), "C:\\HALVOMA> ");
    EXPECT_EQ(host::cursor_row(), 1);
    EXPECT_EQ(host::cursor_column(), 11);
}

}  // namespace
