/*
 * Turns text-art sources into one font table in two stages. Every source is parsed in turn into
 * one shared Build, which gathers finished glyphs, named blocks and compose requests. The requests
 * are joined after the last source, so a compose line may name a part that is drawn further down.
 * Thickening comes after the joining and before the box graphics, which therefore keep their
 * generated widths. A fault at any point leaves as an exception and no font is returned.
 */
#include "tools/fontc/font_source.h"

#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/host/program/input_file.h"
#include "platform/host/program/message_text.h"

namespace {

using Glyph = std::array<uint8_t, GLYPH_ROWS>;

// A glyph code in two hex digits, or -1.
int parse_code(const std::string& word)
{
    // The size is tested first so that both characters exist when they are read. The casts matter
    // because isxdigit is undefined for a negative char.
    if (word.size() != 2 || !std::isxdigit(uint8_t(word[0])) || !std::isxdigit(uint8_t(word[1]))) {
        return -1;
    }
    // "1F" gives 31. A two-letter word such as "ae" is a code as well, 0xAE, so it cannot serve as
    // the name of a block.
    return std::stoi(word, nullptr, 16);
}

struct Compose {
    // Source and line as text: a missing part is noticed only after parsing, when the Parser that
    // knew the place is gone.
    std::string where;
    int code;
    std::vector<std::string> parts;  // glyph codes in hex, or names of blocks
};

struct Build {
    Font font{};
    // Set by claim() as soon as a header or compose line takes a code, so it can be true while the
    // glyph's rows are still blank.
    std::array<bool, GLYPH_COUNT> defined{};
    std::map<std::string, Glyph> named;
    std::vector<Compose> composes;
    bool box_graphics = false;
};

// A block starts with "= c1 c2 ..." (hex codes, or names of marks and bases, one for each glyph
// drawn side by side), followed by 16 rows; each row holds one 8-character cell per glyph, cells
// one space apart. "compose CODE PART..." makes a glyph of the union of the parts;
// "box-graphics" asks for the generated line and block graphics; ';' starts a comment line.
// Rows are recognised by their place after the header, never by their content.
struct Parser {
    const FontSource& source;
    Build& build;
    std::vector<std::string> lines{};
    // Index of the next line to read. run() steps it over single lines, block() over a header and
    // its rows.
    size_t at = 0;

    [[noreturn]] void fail(size_t line, const std::string& what) const
    {
        throw std::runtime_error(where(line) + ": " + what);
    }

    std::string where(size_t line) const { return source.name + ":" + std::to_string(line + 1); }

    void run()
    {
        std::istringstream in(source.text);
        for (std::string line; std::getline(in, line);) {
            // getline leaves the '\r' of a DOS line ending in place, which would make each row one
            // character too wide.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
        }
        while (at < lines.size()) {
            const std::string& line = lines[at];
            if (line.empty() || line[0] == ';') {
                ++at;
            } else if (line == "box-graphics") {
                build.box_graphics = true;
                // From position 0 rfind can match only at the very start, so this is a prefix
                // test.
                ++at;
            } else if (line.rfind("compose ", 0) == 0) {
                compose(line);
                ++at;
            } else if (line[0] == '=') {
                block();
            } else {
                fail(at, "expected a '= codes' header, 'compose', 'box-graphics' or a ';' comment");
            }
        }
    }

    // Checks a code or name against everything taken so far in all sources, and reserves a code at
    // once. A word that is no code must begin with a letter: "acute" may name a block, "1F0" is
    // refused. The word must not be empty, since word[0] is read.
    void claim(size_t line, const std::string& word)
    {
        const int code = parse_code(word);
        if (code >= 0) {
            if (build.defined[code]) {
                fail(line, "glyph " + word + " drawn twice");
            }
            build.defined[code] = true;
        } else if (!std::isalpha(uint8_t(word[0]))) {
            fail(line, "bad glyph code '" + program::printable(word) + "'");
        } else if (build.named.count(word)) {
            fail(line, "block '" + program::printable(word) + "' drawn twice");
        }
    }

    void compose(const std::string& line)
    {
        std::istringstream words(line.substr(8));
        std::string code;
        words >> code;
        Compose c{where(at), parse_code(code), {}};
        // Tested before claim(), which would let a block name through; a composed glyph needs a
        // code to be stored under.
        if (c.code < 0) {
            fail(at, "bad glyph code '" + program::printable(code) + "'");
        }
        for (std::string part; words >> part;) {
            c.parts.push_back(part);
        }
        if (c.parts.empty()) {
            fail(at, "compose names no parts");
        }
        claim(at, code);
        build.composes.push_back(c);
    }

    void block()
    {
        // Keeps the header's index for messages while `at` moves on to the first row.
        const size_t header = at++;
        std::istringstream header_words(lines[header].substr(1));
        std::vector<std::string> names;
        for (std::string word; header_words >> word;) {
            claim(header, word);
            names.push_back(word);
        }
        if (names.empty()) {
            fail(header, "a header names no glyph");
        }
        std::vector<Glyph> glyphs(names.size(), Glyph{});
        // Eight pixels a glyph and one space between neighbours: three glyphs take 3 * 9 - 1 = 26
        // characters.
        const size_t width = names.size() * 9 - 1;
        for (int row = 0; row < GLYPH_ROWS; ++row, ++at) {
            if (at >= lines.size()) {
                fail(at, "the block ends before its 16th row");
            }
            const std::string& line = lines[at];
            if (line.size() != width) {
                fail(at, "a row must be " + std::to_string(width) + " characters wide");
            }
            for (size_t cell = 0; cell < names.size(); ++cell) {
                for (int x = 0; x < 8; ++x) {
                    const char c = line[cell * 9 + x];
                    if (c != '.' && c != '#') {
                        fail(at, "pixels are '.' or '#'");
                    }
                    if (c == '#') {
                        // The leftmost character sets bit 7; x = 2 gives 0x80 >> 2 = 0x20.
                        glyphs[cell][row] |= uint8_t(0x80 >> x);
                    }
                }
                // The row ends right after the last cell, so there is no space to look for there.
                if (cell + 1 < names.size() && line[cell * 9 + 8] != ' ') {
                    fail(at, "cells are one space apart");
                }
            }
        }
        // Glyphs are stored only once all 16 rows have passed. Code 0x41 goes to offset 65 * 16 =
        // 1040.
        for (size_t cell = 0; cell < names.size(); ++cell) {
            const int code = parse_code(names[cell]);
            if (code >= 0) {
                std::copy(glyphs[cell].begin(), glyphs[cell].end(),
                          build.font.begin() + code * GLYPH_ROWS);
            } else {
                build.named[names[cell]] = glyphs[cell];
            }
        }
    }
};

// A source holds 256 glyphs of 17 lines at most, with comments: far below a mebibyte.
constexpr program::InputKind FONT_SOURCE = {"a font source", 1 << 20};

std::string read_source(const std::string& path)
{
    std::string text, error;
    if (!program::read_text(path, FONT_SOURCE, text, error)) {
        throw std::runtime_error(error);
    }
    return text;
}

}  // namespace

Font build_font(const std::vector<FontSource>& sources, bool bold)
{
    Build build;
    for (const FontSource& source : sources) {
        Parser{source, build}.run();
    }
    // Requests run in the order they were read, so a glyph built from another composed glyph has
    // to come after it.
    for (const Compose& c : build.composes) {
        for (const std::string& part : c.parts) {
            const int code = parse_code(part);
            Glyph glyph{};
            if (code >= 0) {
                // The flag decides, not the ink, because a glyph may be drawn blank on purpose.
                if (!build.defined[code]) {
                    throw std::runtime_error(c.where + ": glyph " + part + " is not drawn");
                }
                std::copy(build.font.begin() + code * GLYPH_ROWS,
                          build.font.begin() + (code + 1) * GLYPH_ROWS, glyph.begin());
            } else {
                const auto found = build.named.find(part);
                if (found == build.named.end()) {
                    throw std::runtime_error(c.where + ": no block named '" +
                                             program::printable(part) + "'");
                }
                glyph = found->second;
            }
            for (int row = 0; row < GLYPH_ROWS; ++row) {
                // claim() kept blocks from drawing this code, so its rows start at zero and end as
                // the union of the parts.
                build.font[c.code * GLYPH_ROWS + row] |= glyph[row];
            }
        }
    }
    if (bold) {
        // Each pixel is doubled to the right, unless that would close a one-pixel gap.
        for (uint8_t& row : build.font) {
            // A lit pixel spreads right only where the next pixel but one is dark. Row 01010000
            // gives 00101000 shifted right, of which the mask leaves 00001000; the result is
            // 01011000, with the gap still open.
            row = uint8_t(row | (row >> 1 & ~(row << 1)));
        }
    }
    if (build.box_graphics) {
        draw_box_graphics(build.font, build.defined);
    }
    return build.font;
}

Font build_font_from_files(const std::vector<std::string>& paths, bool bold)
{
    std::vector<FontSource> sources;
    for (const std::string& path : paths) {
        // The path doubles as the source's name, so a fault reads as path, line number and
        // message.
        sources.push_back({path, read_source(path)});
    }
    return build_font(sources, bold);
}
