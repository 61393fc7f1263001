// dro: DOSBox's raw OPL captures next to our chip logs.
//
//   dro FILE.dro                       the capture: snapshot, then "time_ms register value"
//                                      (times to three decimals, whole for a DRO file)
//   dro --chip-log LOG                 what DOSBox would have captured of our log, same form
//   dro --compare FILE.dro LOG [--tolerance-ms N] [--prefix]
//                                      the first difference; exit 1 if there is one. Times
//                                      may differ by the capture's resolution (1 ms) and N ms
//                                      more (default 1); --prefix compares only the writes
//                                      both hold
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/host/chip_log.h"
#include "tools/dro/dro.h"

namespace {

bool load(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "dro: cannot read %s\n", path.c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), {});
    return true;
}

bool load_dro(const std::string& path, dro::Capture& capture)
{
    std::string bytes, error;
    if (!load(path, bytes)) {
        return false;
    }
    if (!dro::read_dro(std::vector<uint8_t>(bytes.begin(), bytes.end()), capture, error)) {
        std::fprintf(stderr, "dro: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool load_chip_log(const std::string& path, dro::Capture& capture)
{
    std::string text, error;
    std::vector<Opl2Write> log;
    if (!load(path, text)) {
        return false;
    }
    std::istringstream lines(text);
    if (!host::read_chip_log(lines, log, error)) {
        std::fprintf(stderr, "dro: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    capture = dro::capture_chip_log(log);
    return true;
}

void print(const dro::Capture& capture)
{
    std::printf("# snapshot: register value\n");
    for (const auto& [reg, value] : capture.snapshot) {
        std::printf("%02X %02X\n", reg, value);
    }
    std::printf("# writes: time_ms register value\n");
    for (const dro::Write& w : capture.writes) {
        std::printf("%s %02X %02X\n", dro::milliseconds(w.time_us).c_str(), w.reg, w.value);
    }
}

int usage()
{
    std::fprintf(stderr,
                 "usage: dro FILE.dro\n"
                 "       dro --chip-log LOG\n"
                 "       dro --compare FILE.dro LOG [--tolerance-ms N] [--prefix]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    dro::Capture capture;
    if (args.size() == 1 && args[0][0] != '-') {
        if (!load_dro(args[0], capture)) {
            return 1;
        }
        print(capture);
        return 0;
    }
    if (args.size() == 2 && args[0] == "--chip-log") {
        if (!load_chip_log(args[1], capture)) {
            return 1;
        }
        print(capture);
        return 0;
    }
    if (args.size() >= 3 && args[0] == "--compare") {
        uint32_t tolerance_ms = 1;
        bool prefix = false;
        for (size_t i = 3; i < args.size(); ++i) {
            if (args[i] == "--prefix") {
                prefix = true;
            } else if (args[i] == "--tolerance-ms" && i + 1 < args.size()) {
                tolerance_ms = static_cast<uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 10));
            } else {
                return usage();
            }
        }
        dro::Capture ours;
        if (!load_dro(args[1], capture) || !load_chip_log(args[2], ours)) {
            return 1;
        }
        const std::string difference = dro::compare(capture, ours, tolerance_ms, prefix);
        if (!difference.empty()) {
            std::printf("differ: %s\n", difference.c_str());
            return 1;
        }
        std::printf("same: %zu snapshot registers, %zu of %zu and %zu writes\n",
                    capture.snapshot.size(), std::min(capture.writes.size(), ours.writes.size()),
                    capture.writes.size(), ours.writes.size());
        return 0;
    }
    return usage();
}
