// A song as the score writes it: header, instruments, order list and the patterns' cells.
// radc parses a score into a Song and writes the Song as a RAD 1.0 module.
#pragma once

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace radc {

constexpr int CHANNELS = 9;
constexpr int LINES = 64;
constexpr int PATTERNS = 32;
constexpr int INSTRUMENT_BYTES = 11;
constexpr uint8_t KEY_OFF = 15;

// One channel of one line. A cell that is not present writes no note record.
struct Cell {
    bool present = false;
    uint8_t note = 0;        // 0 none, 1-12 (C# .. C at the top of the octave), 15 key-off
    uint8_t octave = 0;      // 0-7, the chip's block
    uint8_t instrument = 0;  // 0 none, 1-31
    uint8_t effect = 0;      // 0-15
    uint8_t parameter = 0;   // written only when effect is not 0
};

struct Pattern {
    std::array<std::array<Cell, CHANNELS>, LINES> lines{};
};

struct Instrument {
    uint8_t number = 0;  // 1-31
    std::array<uint8_t, INSTRUMENT_BYTES> registers{};
};

struct Song {
    std::optional<std::string> description;  // no zero byte inside
    uint8_t speed = 6;                       // initial ticks per line, 0-31
    std::vector<Instrument> instruments;     // in the order the score lists them
    std::vector<uint8_t> order;              // pattern numbers, or 0x80 | position for a jump
    std::array<std::optional<Pattern>, PATTERNS> patterns;
};

}  // namespace radc
