// DOS console output, INT 21h AH=02h and AH=09h, on the text screen through the BIOS cursor.
//
//   LF   one row down, same column          CR   column 0 of the row
//   TAB  spaces up to the next column that is a multiple of 8, at least one
//   any other byte, 0 included: its glyph in the cell under the cursor, attribute kept, and
//        the cursor one column on; past column 79 to column 0 of the next row
// Below the bottom row the screen scrolls up one row; the new bottom row is blank, in the
// attribute of the cell the cursor stood on, as the BIOS teletype does it.
#include <algorithm>

#include "platform/host/devices.h"

namespace host {
namespace {

void scroll_up(Machine& m, uint8_t attribute)
{
    uint8_t* screen = m.memory.data() + TEXT_BUFFER;
    const int row_bytes = 2 * TEXT_COLUMNS;
    std::copy(screen + row_bytes, screen + TEXT_ROWS * row_bytes, screen);
    uint8_t* bottom = screen + (TEXT_ROWS - 1) * row_bytes;
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
        bottom[2 * column] = ' ';
        bottom[2 * column + 1] = attribute;
    }
}

void next_row(Machine& m, int& row, int column)
{
    if (++row == TEXT_ROWS) {
        row = TEXT_ROWS - 1;
        scroll_up(m, m.memory[TEXT_BUFFER + 2 * (row * TEXT_COLUMNS + column) + 1]);
    }
}

void put_glyph(Machine& m, int& row, int& column, uint8_t c)
{
    m.memory[TEXT_BUFFER + 2 * (row * TEXT_COLUMNS + column)] = c;
    if (++column == TEXT_COLUMNS) {
        next_row(m, row, TEXT_COLUMNS - 1);
        column = 0;
    }
}

}  // namespace

void console_output(Machine& m, uint8_t c)
{
    int row = std::min<int>(m.memory[0x451], TEXT_ROWS - 1);
    int column = std::min<int>(m.memory[0x450], TEXT_COLUMNS - 1);
    switch (c) {
        case '\n':
            next_row(m, row, column);
            break;
        case '\r':
            column = 0;
            break;
        case '\t':
            do {
                put_glyph(m, row, column, ' ');
            } while (column % 8 != 0);
            break;
        default:
            put_glyph(m, row, column, c);
            break;
    }
    text_set_cursor(m, row, column);
}

}  // namespace host
