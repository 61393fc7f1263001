// tune_render: plays the embedded module through the show's own player on the virtual PC and
// writes what the OPL2 makes of it as a WAV, for listening to the tune and its loop.
//   tune_render OUT.wav [TAIL_SECONDS]   one pass, then TAIL_SECONDS (default 5) of the next
#include <cstdio>
#include <vector>

#include "assets/assets.h"
#include "music/host/module_figures.h"
#include "music/host/module_play.h"
#include "music/music_timer.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/machine.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/output_file.h"

namespace {

constexpr uint32_t WAV_RATE_HZ = 44100;
constexpr double MOST_TAIL_SECONDS = 600;  // ten minutes of 44.1 kHz sound: 53 MB

int render(const std::string& output, double tail_seconds)
{
    std::string error;
    if (!program::check_output(output, error)) {
        return program::fail(error);
    }
    const std::vector<uint8_t> module(RadModule, RadModule + RAD_MODULE_SIZE);
    music_host::ModuleFigures figures;
    if (const auto fault = music_host::read_figures(module, figures)) {
        return program::fail(music_host::describe(*fault));
    }
    if (!figures.pass_ticks) {
        return program::fail("the tune never comes back to its start");
    }
    const uint32_t pass_ticks = *figures.pass_ticks;
    const uint32_t ticks = pass_ticks + static_cast<uint32_t>(tail_seconds * MUSIC_TICK_HZ);

    music_host::ModulePlay play;
    music_host::start_module(RadModule, RAD_MODULE_SIZE, play);
    music_host::play_ticks(play, ticks);
    music_host::stop_module(play);
    host::Machine& m = host::machine();
    host::idle_until(play.first_tick_clock + ticks * MUSIC_TICK_CLOCKS);
    if (!write_chip_wav(output, host::take_audio(m), WAV_RATE_HZ, error)) {
        return program::fail(error);
    }
    std::printf("%s: %u ticks (one pass %u, %.2f s), %zu chip writes\n", output.c_str(), ticks,
                pass_ticks, pass_ticks / double(MUSIC_TICK_HZ), m.opl2.log.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{
        "Plays the embedded module through the show's own player on the virtual PC and "
        "writes what the OPL2 makes of it as a 44.1 kHz WAV: one pass, then a tail of "
        "the next.",
        "tune_render"};
    std::string output;
    double tail_seconds = 5.0;
    app.add_option("OUT", output, "the WAV file to write")->required();
    app.add_option("TAIL_SECONDS", tail_seconds, "seconds of the next pass (0 to 600; default 5)")
        ->check(program::real_in(0, MOST_TAIL_SECONDS));
    return program::run(app, argc, argv, [&] { return render(output, tail_seconds); });
}
