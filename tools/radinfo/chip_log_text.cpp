/*
 * Converts chip log entries to text and back, one write a line. The reader drops comments and
 * blank lines, and gives up at the first line that is not exactly three numbers, discarding the
 * entries read before it.
 */
#include "tools/radinfo/chip_log_text.h"

#include <cinttypes>
#include <cstdio>

namespace radinfo {

std::string chip_log_line(const ChipLogEntry& entry)
{
    char text[40];
    std::snprintf(text, sizeof text, "%" PRIx64 " %02x %02x", entry.clock, entry.reg, entry.value);
    return text;
}

std::vector<ChipLogEntry> read_chip_log(std::istream& text, int* bad_line)
{
    std::vector<ChipLogEntry> entries;
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        uint64_t clock;
        unsigned reg, value;
        char end;
        // The fourth conversion catches leftovers: "45e1c b0 26" converts three fields, while
        // "45e1c 100 26" splits as 10, 0 and a stray 2, which makes four.
        if (std::sscanf(line.c_str(), "%" SCNx64 " %2x %2x %c", &clock, &reg, &value, &end) != 3) {
            if (bad_line) {
                *bad_line = number;
            }
            return {};
        }
        entries.push_back({clock, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
    }
    return entries;
}

}  // namespace radinfo
