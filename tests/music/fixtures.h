// Small RAD modules built in the tests, and the chip writes read back from the port trace.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/host/machine.h"

namespace music_test {

struct Note {
    uint8_t channel;
    uint8_t note;     // the note byte: instrument bit 4, octave, note
    uint8_t command;  // instrument bits 0-3, effect
    uint8_t parameter = 0;
};

struct Line {
    uint8_t number;
    std::vector<Note> notes;
};

using Instrument = std::array<uint8_t, 11>;

// Builds a module back to back: header, description, instruments, orders, pattern table,
// patterns in number order. A pattern listed in pattern_offsets starts at that offset, the
// gap before it filled with zeros.
struct ModuleBuilder {
    uint8_t flags = 0x03;
    std::string description;  // written with its zero byte when flags bit 7 is set
    std::vector<std::pair<uint8_t, Instrument>> instruments;
    std::vector<uint8_t> orders = {0};
    std::map<uint8_t, std::vector<Line>> patterns;
    std::map<uint8_t, uint16_t> pattern_offsets;

    std::vector<uint8_t> build() const;
};

// The pattern's bytes, with the last-line and last-note flags set where they belong.
std::vector<uint8_t> pattern_bytes(const std::vector<Line>& lines);

// Note byte of note 1-12 or 15 in an octave, for instrument bit 4 clear.
constexpr uint8_t note_byte(uint8_t octave, uint8_t note)
{
    return static_cast<uint8_t>(octave << 4 | note);
}

struct ChipWrite {
    uint8_t reg;
    uint8_t value;
    bool operator==(const ChipWrite& other) const
    {
        return reg == other.reg && value == other.value;
    }
};
std::ostream& operator<<(std::ostream& out, const ChipWrite& write);

// Register writes as seen on ports 0x388/0x389, from trace entry `from` on.
std::vector<ChipWrite> chip_writes(size_t from = 0);

// A fresh machine and a player as a freshly started program has it.
void reset_all();

// Starts a fresh player on the module, as a freshly started program would; the module must
// outlive the test.
bool start(const std::vector<uint8_t>& module);

// Runs n ticks and returns the chip writes of each.
std::vector<std::vector<ChipWrite>> run_ticks(int n);

// Ticks (counted from 0) on which any chip write was made, out of n.
std::vector<int> ticks_with_writes(int n);

// The instrument records of the show's tune, by number.
extern const std::vector<std::pair<uint8_t, Instrument>> TUNE_INSTRUMENTS;

}  // namespace music_test
