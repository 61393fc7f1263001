// The credits message from its plain text: each line of the text a line of the 80x25 screen,
// indented with TABs and spaces as DOS prints them. The first line starts at the message's
// place on the screen (display/credits_screen.h), the others at column 0 of the rows below.
// Lines end with LF CR on the screen, and "$" ends the message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/program/input_file.h"
#include "tools/fontc/font_source.h"

// 15 lines of at most 79 columns: 64 KiB is generous.
constexpr program::InputKind CREDITS_SOURCE = {"a credits text", 64 << 10};

constexpr int CREDITS_SCREEN_COLUMNS = 80;
constexpr int CREDITS_SCREEN_ROWS = 25;

// Checks the text against what the screen shows without wrapping or scrolling: printable
// ASCII and TAB, no "$", each line within the row, no more lines than rows below the start.
// With a font, every character other than the space must be one the font draws. Throws
// std::runtime_error "name:line: what" for the first fault.
std::vector<uint8_t> build_credits(const std::string& source_name, const std::string& text,
                                   const Font* font = nullptr);
