/*
 * Checks the plain lines of a greetings source and packs them into one byte stream. Lines are
 * stripped of their bars and collected first; the control codes go in only when the number of
 * lines is known to make whole pages. The first fault ends the work with an exception.
 */
#include "tools/greetings/greetings.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "platform/host/program/message_text.h"
#include "tools/glyphsheet/glyph_sheet.h"

bool greetings_glyph_allowed(uint8_t code)
{
    return code == ' ' || (code > 0x20 && code < 0x7F && !sheet_cell_blank(code));
}

std::vector<uint8_t> build_greetings(const std::string& source_name, const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == ';') {
            continue;
        }
        const auto fail = [&](const std::string& what) {
            throw std::runtime_error(source_name + ":" + std::to_string(number) + ": " + what);
        };
        // The minimum of 2 keeps a lone '|' from counting as both bars, and keeps size() - 2 below
        // from wrapping round.
        if (line.size() < 2 || line.front() != '|' || line.back() != '|') {
            fail("a line is '|', 22 characters and '|'");
        }
        if (line.size() != GREETINGS_LINE_GLYPHS + 2) {
            fail(std::to_string(line.size() - 2) + " characters between the bars; a line of " +
                 "the box holds exactly 22 (fill it up with spaces)");
        }
        // Index 0 is the left bar, so i is also the column number to report.
        for (size_t i = 1; i <= GREETINGS_LINE_GLYPHS; ++i) {
            if (!greetings_glyph_allowed(uint8_t(line[i]))) {
                fail("column " + std::to_string(i) + ": the glyph sheet has no glyph for '" +
                     program::printable(line.substr(i, 1)) + "'");
            }
        }
        lines.push_back(line.substr(1, GREETINGS_LINE_GLYPHS));
    }
    if (lines.empty() || lines.size() % 2 != 0) {
        throw std::runtime_error(source_name + ": " + std::to_string(lines.size()) +
                                 " lines; the text is pages of 2 lines, at least one page");
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
        bytes.insert(bytes.end(), lines[i].begin(), lines[i].end());
        // Even indices open a page, odd ones close it. One page makes 2 * 23 + 1 = 47 bytes with
        // the final END_OF_PASS.
        bytes.push_back(i % 2 == 0 ? NEXT_LINE : END_OF_PAGE);
    }
    bytes.push_back(END_OF_PASS);
    return bytes;
}
