#include "tools/fontc/font_source.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// A block starts with "= c1 c2 ..." (hex codes, one for each glyph drawn side by side), followed
// by 16 rows; each row holds one 8-character cell per code, cells one space apart.
// "box-graphics" on a line of its own asks for the generated line and block graphics; ';' starts
// a comment line. Rows are recognised by their place after the header, never by their content.
struct Parser {
    const FontSource& source;
    Font& font;
    std::array<bool, GLYPH_COUNT>& defined;
    std::vector<std::string> lines;
    size_t at = 0;

    [[noreturn]] void fail(size_t line, const std::string& what) const
    {
        throw std::runtime_error(source.name + ":" + std::to_string(line + 1) + ": " + what);
    }

    void run()
    {
        std::istringstream in(source.text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        while (at < lines.size()) {
            const std::string& line = lines[at];
            if (line.empty() || line[0] == ';') {
                ++at;
            } else if (line == "box-graphics") {
                draw_box_graphics(font, defined);
                ++at;
            } else if (line[0] == '=') {
                block();
            } else {
                fail(at, "expected a '= codes' header, 'box-graphics' or a ';' comment");
            }
        }
    }

    void block()
    {
        const size_t header = at++;
        std::istringstream codes(lines[header].substr(1));
        std::vector<int> block_codes;
        for (std::string word; codes >> word;) {
            size_t used = 0;
            int code = -1;
            try {
                code = std::stoi(word, &used, 16);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != word.size() || code < 0 || code >= GLYPH_COUNT) {
                fail(header, "bad glyph code '" + word + "'");
            }
            if (defined[code])
                fail(header, "glyph " + word + " drawn twice");
            defined[code] = true;
            block_codes.push_back(code);
        }
        if (block_codes.empty())
            fail(header, "a header names no glyph");
        for (int row = 0; row < GLYPH_ROWS; ++row, ++at) {
            if (at >= lines.size())
                fail(at, "the block ends before its 16th row");
            const std::string& line = lines[at];
            const size_t width = block_codes.size() * 9 - 1;
            if (line.size() != width) {
                fail(at, "a row must be " + std::to_string(width) + " characters wide");
            }
            for (size_t cell = 0; cell < block_codes.size(); ++cell) {
                uint8_t bits = 0;
                for (int x = 0; x < 8; ++x) {
                    const char c = line[cell * 9 + x];
                    if (c != '.' && c != '#')
                        fail(at, "pixels are '.' or '#'");
                    if (c == '#')
                        bits |= uint8_t(0x80 >> x);
                }
                if (cell + 1 < block_codes.size() && line[cell * 9 + 8] != ' ') {
                    fail(at, "cells are one space apart");
                }
                font[block_codes[cell] * GLYPH_ROWS + row] = bits;
            }
        }
    }
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

Font build_font(const std::vector<FontSource>& sources)
{
    Font font{};
    std::array<bool, GLYPH_COUNT> defined{};
    for (const FontSource& source : sources) {
        Parser{source, font, defined, {}, 0}.run();
    }
    return font;
}

Font build_font_from_files(const std::vector<std::string>& paths)
{
    std::vector<FontSource> sources;
    for (const std::string& path : paths)
        sources.push_back({path, read_file(path)});
    return build_font(sources);
}
