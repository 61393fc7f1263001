#include "platform/host/chip_log.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>

namespace host {

std::string chip_log_line(const Opl2Write& write)
{
    char text[40];
    std::snprintf(text, sizeof text, "%" PRIx64 " %02x %02x", write.clock, write.reg, write.value);
    return text;
}

bool write_chip_log(const std::string& path, const std::vector<Opl2Write>& log)
{
    std::ofstream file(path);
    file << "# OPL2 register writes: master clock (14,318,180 Hz), register, value; hex\n";
    for (const Opl2Write& w : log) {
        file << chip_log_line(w) << '\n';
    }
    return bool(file.flush());
}

bool read_chip_log(std::istream& text, std::vector<Opl2Write>& log, std::string& error)
{
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        uint64_t clock;
        unsigned reg, value;
        char end;
        if (std::sscanf(line.c_str(), "%" SCNx64 " %2x %2x %c", &clock, &reg, &value, &end) != 3) {
            error = "line " + std::to_string(number) + ": expected \"clock register value\" in hex";
            return false;
        }
        log.push_back({clock, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
    }
    return true;
}

}  // namespace host
