// The greetings text: pages of two lines of 22 glyphs (the show's own has 8), written as plain
// lines between bars and turned into glyph codes with the writer's control codes 1 (next
// line), 2 (end of page) and 3 (end of pass).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/program/input_file.h"

// Pages of 24-character lines between comments: a few KiB; 64 KiB is generous.
constexpr program::InputKind GREETINGS_SOURCE = {"a greetings source", 64 << 10};

constexpr int GREETINGS_LINE_GLYPHS = 22;
constexpr uint8_t NEXT_LINE = 1;
constexpr uint8_t END_OF_PAGE = 2;
constexpr uint8_t END_OF_PASS = 3;

// The codes a line may hold: the space and every code whose cell in the glyph sheet has ink,
// but not the triangle 0x7F, which has no key.
bool greetings_glyph_allowed(uint8_t code);

// Each non-comment line of the source is "|" + exactly 22 characters + "|"; blank lines and
// lines starting with ';' are skipped. Two lines make a page; there is at least one page.
// Throws std::runtime_error naming the line of a fault.
std::vector<uint8_t> build_greetings(const std::string& source_name, const std::string& text);
