// A pattern as a tracker shows it: 64 lines of nine channels, decoded from the module with
// the format's own readers. Data that breaks the format ends the pattern where it breaks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "music/player_state.h"

namespace radplay {

struct Cell {
    bool present = false;
    uint8_t note = 0;        // the note byte: instrument bit 4, octave, note
    uint8_t instrument = 0;  // 0 none
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

using GridLine = std::array<Cell, PLAYER_CHANNELS>;
using PatternGrid = std::array<GridLine, RAD_PATTERN_LINES>;

// Pattern `pattern` (0..31) of the module; all cells empty for an empty pattern or a number
// above 31.
PatternGrid read_pattern_grid(const std::vector<uint8_t>& module, uint8_t pattern);

// "C#4", "---" for a key-off, "..." for no note, "?13" for a note the scale lacks.
std::string note_text(uint8_t note);

// The cell as "C#4 12 C30" (note, instrument, effect and parameter) or, narrow, "C#4 C30".
std::string cell_text(const Cell& cell, bool with_instrument);

}  // namespace radplay
