// The chip log as text: every OPL2 register write of a run, shared by `radinfo --trace`, the
// host's `--opl-log` and the tests that compare them.
//
//   # '#' starts a comment, to the end of the line; empty lines are ignored
//   CLOCK REGISTER VALUE
//
// One write a line, three hexadecimal numbers without prefix, separated by one space: CLOCK
// the PC master-clock count (14,318,180 a second) when the data byte reached port 0x389, at
// least one digit; REGISTER and VALUE two digits each. Lines are in the order of the writes.
// Example: "45e1c b0 26".
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace radinfo {

struct ChipLogEntry {
    uint64_t clock;
    uint8_t reg;
    uint8_t value;
    bool operator==(const ChipLogEntry& other) const
    {
        return clock == other.clock && reg == other.reg && value == other.value;
    }
};

std::string chip_log_line(const ChipLogEntry& entry);

// The entries of a chip log text; empty with the line number in bad_line when a line is not
// a comment, empty, or a write.
std::vector<ChipLogEntry> read_chip_log(std::istream& text, int* bad_line = nullptr);

}  // namespace radinfo
