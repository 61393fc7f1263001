/*
 * Turns the plain text of the credits into the bytes of one '$'-terminated message. Each line goes
 * through the character checks, which also track the screen column, then the width check, and is
 * appended only after both. The first fault throws with its line number, so a caller gets a whole
 * message or none.
 */
#include "tools/credits/credits.h"

#include <sstream>
#include <stdexcept>

#include "display/credits_screen.h"
#include "platform/host/program/message_text.h"

namespace {

constexpr char END_MARK = '$';
// Past the last column the cursor wraps to the next row, which would move every later line.
constexpr int LAST_COLUMN = CREDITS_SCREEN_COLUMNS - 2;

bool drawn(const Font& font, uint8_t code)
{
    for (int row = 0; row < GLYPH_ROWS; ++row) {
        if (font[size_t(code) * GLYPH_ROWS + row] != 0) {
            return true;
        }
    }
    return false;
}

std::string shown(uint8_t c)
{
    return "'" + program::printable(std::string(1, char(c))) + "'";
}

}  // namespace

std::vector<uint8_t> build_credits(const std::string& source_name, const std::string& text,
                                   const Font* font)
{
    std::vector<uint8_t> message;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Throws, so the code after each check can rely on the check having passed.
        const auto fail = [&](const std::string& what) {
            throw std::runtime_error(source_name + ":" + std::to_string(number) + ": " + what);
        };
        // getline removes the LF alone; the CR of a CRLF file would fail the ASCII test below.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (number > CREDITS_SCREEN_ROWS - CREDITS_ROW) {
            fail("the message starts on row " + std::to_string(CREDITS_ROW) + " and the screen " +
                 "ends at row " + std::to_string(CREDITS_SCREEN_ROWS - 1) + ": at most " +
                 std::to_string(CREDITS_SCREEN_ROWS - CREDITS_ROW) + " lines");
        }
        int column = number == 1 ? CREDITS_COLUMN : 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const uint8_t c = uint8_t(line[i]);
            const std::string at = "column " + std::to_string(i + 1) + ": ";
            if (c == END_MARK) {
                fail(at + "'$' ends the message for DOS and is never shown");
            }
            if (c != '\t' && (c < 0x20 || c >= 0x7F)) {
                fail(at + shown(c) + " is not printable ASCII; the credits take ASCII and TAB");
            }
            // The space is exempt because its glyph is blank by nature.
            if (font && c != '\t' && c != ' ' && !drawn(*font, c)) {
                fail(at + "the font draws no glyph for " + shown(c));
            }
            // A TAB moves to the next multiple of 8: from column 20 to 24, from 24 to 32.
            column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
        }
        // column is one past the last cell used. The first line, from column 20, can take 59
        // characters: 20 + 59 - 1 = 78.
        if (column - 1 > LAST_COLUMN) {
            fail("the line reaches screen column " + std::to_string(column - 1) +
                 (number == 1 ? " (it starts at column " + std::to_string(CREDITS_COLUMN) + ")"
                              : std::string()) +
                 "; columns 0 to " + std::to_string(LAST_COLUMN) +
                 " hold text, at column 79 the cursor wraps to the next row");
        }
        // The break goes before each line but the first, so none follows the last line. An empty
        // text gives just the end mark.
        if (number > 1) {
            message.push_back('\n');
            message.push_back('\r');
        }
        message.insert(message.end(), line.begin(), line.end());
    }
    message.push_back(END_MARK);
    return message;
}
