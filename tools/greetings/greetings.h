// The greetings text: 8 pages of two lines of 22 glyphs, written as plain lines between bars
// and turned into glyph codes with the writer's control codes 1 (next line), 2 (end of page)
// and 3 (end of pass).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int GREETINGS_PAGES = 8;
constexpr int GREETINGS_LINE_GLYPHS = 22;
constexpr uint8_t NEXT_LINE = 1;
constexpr uint8_t END_OF_PAGE = 2;
constexpr uint8_t END_OF_PASS = 3;

// Glyph codes the sheet leaves blank (and the triangle, which the text never uses).
bool greetings_glyph_allowed(uint8_t code);

// Each non-comment line of the source is "|" + exactly 22 characters + "|"; blank lines and
// lines starting with ';' are skipped. Throws std::runtime_error naming the line of a fault.
std::vector<uint8_t> build_greetings(const std::string& source_name, const std::string& text);
