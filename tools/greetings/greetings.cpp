#include "tools/greetings/greetings.h"

#include <sstream>
#include <stdexcept>

#include "platform/host/program/message_text.h"

bool greetings_glyph_allowed(uint8_t code)
{
    if (code < 0x20 || code >= 0x7F) {
        return false;
    }
    return code != '#' && code != '%' && code != '&' && code != '@';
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
        if (line.size() != GREETINGS_LINE_GLYPHS + 2 || line.front() != '|' || line.back() != '|') {
            fail("a line is '|' and 22 characters and '|'");
        }
        for (size_t i = 1; i <= GREETINGS_LINE_GLYPHS; ++i) {
            if (!greetings_glyph_allowed(uint8_t(line[i]))) {
                fail("the sheet has no glyph for '" + program::printable(line.substr(i, 1)) + "'");
            }
        }
        lines.push_back(line.substr(1, GREETINGS_LINE_GLYPHS));
    }
    if (lines.size() != GREETINGS_PAGES * 2) {
        throw std::runtime_error(source_name + ": " + std::to_string(lines.size()) +
                                 " lines; the text is 8 pages of 2 lines");
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
        bytes.insert(bytes.end(), lines[i].begin(), lines[i].end());
        bytes.push_back(i % 2 == 0 ? NEXT_LINE : END_OF_PAGE);
    }
    bytes.push_back(END_OF_PASS);
    return bytes;
}
