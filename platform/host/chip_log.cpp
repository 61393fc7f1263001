/*
 * Turns chip register writes into lines of text and back. Writing gathers the whole text before it
 * goes to program::write_output. Reading strips comments, parses each remaining line strictly and
 * stops at the first bad one. Errors gain context on the way up: the line number from the stream
 * reader, then the path from the file reader.
 */
#include "platform/host/chip_log.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "platform/host/program/message_text.h"
#include "platform/host/program/output_file.h"

namespace host {
namespace {

// The -1 for any other character is what ends a field in parse_write.
int hex_digit(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// "CLOCK REGISTER VALUE": 1 to 16 hexadecimal digits, then 2, then 2, blanks between them;
// the line holds nothing else but blanks.
bool parse_write(const std::string& line, Opl2Write& write)
{
    constexpr size_t LEAST_DIGITS[3] = {1, 2, 2};
    constexpr size_t MOST_DIGITS[3] = {16, 2, 2};
    uint64_t fields[3];
    size_t at = 0;
    for (int f = 0; f < 3; ++f) {
        const size_t start = line.find_first_not_of(" \t", at);
        // Fails when a field is missing, as in "45e1c b0", or when the previous one stopped at
        // something other than a blank, as in "45e1c,b0 26".
        if (start == std::string::npos || (f > 0 && start == at)) {
            return false;
        }
        uint64_t value = 0;
        size_t end = start;
        for (; end < line.size() && hex_digit(line[end]) >= 0; ++end) {
            // Digits beyond the sixteenth push the top bits out of value; the length check after
            // the loop then rejects the field.
            value = value << 4 | uint64_t(hex_digit(line[end]));
        }
        if (end - start < LEAST_DIGITS[f] || end - start > MOST_DIGITS[f]) {
            return false;
        }
        fields[f] = value;
        at = end;
    }
    // A carriage return is let through, so files with CR LF line ends parse too.
    if (line.find_first_not_of(" \t\r", at) != std::string::npos) {
        return false;
    }
    write = {fields[0], static_cast<uint8_t>(fields[1]), static_cast<uint8_t>(fields[2])};
    return true;
}

// The start of a line, for a message: enough to recognise it, every byte visible.
std::string excerpt(const std::string& line)
{
    constexpr size_t SHOWN = 40;
    return program::printable(line.substr(0, SHOWN)) + (line.size() > SHOWN ? "..." : "");
}

}  // namespace

std::string chip_log_line(const Opl2Write& write)
{
    // The longest line takes 23 bytes: 16 clock digits, two blanks, four digits and the
    // terminating zero.
    char text[40];
    std::snprintf(text, sizeof text, "%" PRIx64 " %02x %02x", write.clock, write.reg, write.value);
    return text;
}

bool write_chip_log(const std::string& path, const std::vector<Opl2Write>& log, std::string& error)
{
    std::string text =
        "# OPL2 register writes: master clock (14,318,180 Hz), register, value; hex\n";
    for (const Opl2Write& w : log) {
        text += chip_log_line(w);
        text += '\n';
    }
    return program::write_output(path, text, error);
}

bool read_chip_log(std::istream& text, std::vector<Opl2Write>& log, std::string& error)
{
    std::string line;
    // Comment and empty lines count too, so number is the line's place in the text. Writes
    // appended before a bad line stay in log.
    for (int number = 1; std::getline(text, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line.
        const std::string content = line.substr(0, line.find('#'));
        if (content.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        Opl2Write write;
        if (!parse_write(content, write)) {
            error = "line " + std::to_string(number) +
                    ": expected \"clock register value\" in hex, not '" + excerpt(line) + "'";
            return false;
        }
        log.push_back(write);
    }
    return true;
}

bool read_chip_log_file(const std::string& path, std::vector<Opl2Write>& log, std::string& error)
{
    std::string text;
    if (!program::read_text(path, CHIP_LOG_FILE, text, error)) {
        return false;
    }
    std::istringstream lines(text);
    if (!read_chip_log(lines, log, error)) {
        error = program::printable(path) + ": " + error;
        return false;
    }
    if (log.empty()) {
        error = program::printable(path) + ": no chip writes in it, only comments";
        return false;
    }
    return true;
}

}  // namespace host
