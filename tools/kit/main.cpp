// kit: checks a kit's inputs and makes the show's six blocks of them.
//
//   kit [--colours N] [--dither D] [--check] [KIT_DIR] [--out BLOCKS_DIR]
//
// Without KIT_DIR: the show itself, every block rebuilt from its own sources. Every input is
// checked first, and each fault printed on a line of its own; with any fault nothing is
// written and the exit code is 1.
#include <cstdio>

#include "platform/host/program/command_line.h"
#include "tools/kit/kit.h"

int main(int argc, char** argv)
{
    CLI::App app{
        "Checks a kit's picture, tune, credits, greetings and font, and makes the "
        "show's six blocks of them.",
        "kit"};
    QuantiseChoice choice;
    std::string kit_dir, out_dir;
    bool check_only = false;
    app.add_option("KIT_DIR", kit_dir,
                   "picture.png, tune.rad or tune.score, credits.txt, greetings.txt, font.txt; "
                   "what it lacks is the show's own (none: the show itself)");
    app.add_option("--out", out_dir, "write the six blocks into this folder");
    app.add_flag("--check", check_only, "check every input and write nothing");
    app.add_option("--colours", choice.colours,
                   "the picture's own colours, 1 to " + std::to_string(PICTURE_OWN_COLOURS) +
                       " (default all)")
        ->check(program::whole_in(1, PICTURE_OWN_COLOURS));
    app.add_option("--dither", choice.dithering,
                   "the picture's dithering, 0 (none, the default) to 1 (full)")
        ->check(program::real_in(0, 1));
    return program::run(app, argc, argv, [&] {
        if (check_only == !out_dir.empty()) {
            return program::usage_error("give either --out BLOCKS_DIR or --check");
        }
        const kit::Result result =
            kit::build_kit(kit_dir, INTRO_ASSETS_DIR, choice, INTRO_DOS_BLOCK_ROOM);
        for (const std::string& note : result.notes) {
            std::printf("kit: %s\n", note.c_str());
        }
        if (!result.faults.empty()) {
            for (const std::string& fault : result.faults) {
                program::fail(fault);
            }
            return program::fail(std::to_string(result.faults.size()) +
                                 (result.faults.size() == 1 ? " fault" : " faults") +
                                 "; nothing built");
        }
        if (check_only) {
            std::printf("kit: every input checked, no fault\n");
            return 0;
        }
        kit::write_blocks(result.blocks, out_dir);
        std::printf("kit: the six blocks are in %s\n", out_dir.c_str());
        return 0;
    });
}
