// radinfo: the figures of a RAD 1.0 module, or the player's chip writes on it.
//
//   radinfo FILE                 header, instruments, orders, patterns, notes, effects, pass
//   radinfo --trace TICKS FILE   start-up and TICKS music ticks as a chip log text
//
// Exit code 0; 1 when the file cannot be read, is not a RAD 1.0 module or breaks a limit of
// the format (the message says what and at which offset); 2 for a bad command line.
#include <iostream>
#include <string>

#include "music/host/module_figures.h"
#include "music/host/module_file.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/message_text.h"
#include "tools/radinfo/chip_trace.h"

namespace {

// Five and a half hours of music at 50 ticks a second: the trace is held whole before it is
// printed, some 200 bytes a tick.
constexpr long long MOST_TICKS = 1000000;

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"The figures of a RAD 1.0 module, or the player's chip writes on it.", "radinfo"};
    std::string path;
    long long ticks = -1;
    app.add_option("FILE", path, "the module")->required();
    app.add_option("--trace", ticks,
                   "print the player's chip writes, start-up and TICKS music ticks, as a chip "
                   "log text (0 to 1000000)")
        ->type_name("TICKS")
        ->check(program::whole_in(0, MOST_TICKS));
    return program::run(app, argc, argv, [&] {
        std::vector<uint8_t> module;
        std::string error;
        if (!program::read_input(path, music_host::RAD_MODULE_FILE, module, error)) {
            return program::fail(error);
        }
        music_host::ModuleFigures figures;
        if (const auto fault = music_host::read_figures(module, figures)) {
            return program::fail(program::printable(path) + ": " + music_host::describe(*fault));
        }
        if (ticks < 0) {
            std::cout << music_host::describe(figures);
        } else {
            radinfo::write_trace(radinfo::trace_player(module, static_cast<uint32_t>(ticks)),
                                 std::cout);
        }
        return 0;
    });
}
