// kit: checks a kit's inputs and makes the show's six blocks of them.
//
//   kit [--colours N] [--dither D] [--check] [KIT_DIR] [--out BLOCKS_DIR]
//
// Without KIT_DIR: the show itself, every block rebuilt from its own sources. Every input is
// checked first, and each fault printed on a line of its own; with any fault nothing is
// written and the exit code is 1. Exit code 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/kit/kit.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: kit [--colours N] [--dither D] [--check] [KIT_DIR] [--out BLOCKS_DIR]\n"
                 "  KIT_DIR       picture.png, tune.rad or tune.score, credits.txt, "
                 "greetings.txt, font.txt;\n"
                 "                what it lacks is the show's own (no KIT_DIR: the show itself)\n"
                 "  --out DIR     write the six blocks there (needed unless --check)\n"
                 "  --check       check every input and write nothing\n"
                 "  --colours N   the picture's own colours, 1 to %d (default all)\n"
                 "  --dither D    the picture's dithering, 0 (none, the default) to 1\n",
                 PICTURE_OWN_COLOURS);
    return 2;
}

bool number(const char* text, double low, double high, double& value)
{
    char* end;
    value = std::strtod(text, &end);
    return *text != '\0' && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv)
{
    QuantiseChoice choice;
    std::string kit_dir, out_dir;
    bool check_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        double value;
        if (arg == "--help") {
            usage();
            return 0;
        } else if (arg == "--check") {
            check_only = true;
        } else if (arg == "--out" && i + 1 < argc) {
            out_dir = argv[++i];
        } else if (arg == "--colours" && i + 1 < argc &&
                   number(argv[++i], 1, PICTURE_OWN_COLOURS, value) && value == int(value)) {
            choice.colours = int(value);
        } else if (arg == "--dither" && i + 1 < argc && number(argv[++i], 0, 1, value)) {
            choice.dithering = value;
        } else if (arg.empty() || arg[0] != '-') {
            if (!kit_dir.empty()) {
                return usage();
            }
            kit_dir = arg;
        } else {
            return usage();
        }
    }
    if (check_only == !out_dir.empty()) {
        return usage();
    }
    const kit::Result result =
        kit::build_kit(kit_dir, INTRO_ASSETS_DIR, choice, INTRO_DOS_BLOCK_ROOM);
    for (const std::string& note : result.notes) {
        std::printf("kit: %s\n", note.c_str());
    }
    for (const std::string& fault : result.faults) {
        std::fprintf(stderr, "kit: %s\n", fault.c_str());
    }
    if (!result.faults.empty()) {
        std::fprintf(stderr, "kit: %zu fault%s; nothing built\n", result.faults.size(),
                     result.faults.size() == 1 ? "" : "s");
        return 1;
    }
    if (check_only) {
        std::printf("kit: every input checked, no fault\n");
        return 0;
    }
    try {
        kit::write_blocks(result.blocks, out_dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kit: %s\n", e.what());
        return 1;
    }
    std::printf("kit: the six blocks are in %s\n", out_dir.c_str());
    return 0;
}
