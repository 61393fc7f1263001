// The chip log as text: every OPL2 register write of a run, as `intro --opl-log` and
// `radinfo --trace` write it and `dro --chip-log`, the OPL2 tools and the tests read it.
//
//   # '#' starts a comment, to the end of the line; empty lines are ignored
//   CLOCK REGISTER VALUE
//
// One write a line, three hexadecimal numbers without prefix, separated by one space: CLOCK
// the PC master-clock count (14,318,180 a second) when the data byte reached port 0x389, at
// least one digit; REGISTER and VALUE two digits each. Lines are in the order of the writes.
// Example: "45e1c b0 26".
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "platform/host/opl2/opl2_stream.h"
#include "platform/host/program/input_file.h"

namespace host {

// A chip log file: text, 64 MiB at most (the show's is 0.7 MB; an hour of music some 30 MB).
constexpr program::InputKind CHIP_LOG_FILE = {"a chip log", 64 << 20};

std::string chip_log_line(const Opl2Write& write);

// Writes the log as a chip log file, with a comment line first, whole or not at all
// (program::write_output); false with a message in error.
bool write_chip_log(const std::string& path, const std::vector<Opl2Write>& log, std::string& error);

// Appends the writes of a chip log text to log. On a line that is neither a write, a
// comment nor empty, stops with false and "line N: ..." in error.
bool read_chip_log(std::istream& text, std::vector<Opl2Write>& log, std::string& error);

// Reads the chip log file at path (program::read_text, then read_chip_log); false with
// "PATH: ..." in error, also for a log without writes.
bool read_chip_log_file(const std::string& path, std::vector<Opl2Write>& log, std::string& error);

}  // namespace host
