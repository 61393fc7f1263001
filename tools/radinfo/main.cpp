// radinfo: the figures of a RAD 1.0 module, or the player's chip writes on it.
//
//   radinfo FILE                 header, instruments, orders, patterns, notes, effects, pass
//   radinfo --trace TICKS FILE   start-up and TICKS music ticks as a chip log text
//
// Exit code 0; 1 when the file is not a RAD 1.0 module or breaks a limit of the format
// (the message says what and at which offset); 2 for a bad command line or unreadable file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "music/host/module_figures.h"
#include "tools/radinfo/chip_trace.h"

namespace {

int usage()
{
    std::cerr << "usage: radinfo FILE\n       radinfo --trace TICKS FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    long ticks = -1;
    const char* path = nullptr;
    if (argc == 2) {
        path = argv[1];
    } else if (argc == 4 && std::string(argv[1]) == "--trace") {
        char* end;
        ticks = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || ticks < 0 || ticks > 100000000) {
            return usage();
        }
        path = argv[3];
    } else {
        return usage();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << path << ": cannot read\n";
        return 2;
    }
    const std::vector<uint8_t> module{std::istreambuf_iterator<char>(file), {}};

    music_host::ModuleFigures figures;
    if (const auto error = music_host::read_figures(module, figures)) {
        std::cerr << path << ": " << music_host::describe(*error) << "\n";
        return 1;
    }
    if (ticks < 0) {
        std::cout << music_host::describe(figures);
    } else {
        radinfo::write_trace(radinfo::trace_player(module, static_cast<uint32_t>(ticks)),
                             std::cout);
    }
    return 0;
}
