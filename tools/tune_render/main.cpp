// tune_render: plays the embedded module through the show's own player on the virtual PC and
// writes what the OPL2 makes of it as a WAV, for listening to the tune and its loop.
//   tune_render OUT.wav [TAIL_SECONDS]   one pass, then TAIL_SECONDS (default 5) of the next
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/assets.h"
#include "music/host/module_figures.h"
#include "music/host/module_play.h"
#include "music/music_timer.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/machine.h"

namespace {

constexpr uint32_t WAV_RATE_HZ = 44100;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tune_render OUT.wav [TAIL_SECONDS]\n");
        return 2;
    }
    const double tail_seconds = argc == 3 ? std::atof(argv[2]) : 5.0;
    const std::vector<uint8_t> module(RadModule, RadModule + RAD_MODULE_SIZE);
    music_host::ModuleFigures figures;
    if (const auto error = music_host::read_figures(module, figures)) {
        std::fprintf(stderr, "tune_render: %s\n", music_host::describe(*error).c_str());
        return 1;
    }
    if (!figures.pass_ticks) {
        std::fprintf(stderr, "tune_render: the tune never comes back to its start\n");
        return 1;
    }
    const uint32_t pass_ticks = *figures.pass_ticks;
    const uint32_t ticks = pass_ticks + static_cast<uint32_t>(tail_seconds * MUSIC_TICK_HZ);

    music_host::ModulePlay play;
    music_host::start_module(RadModule, RAD_MODULE_SIZE, play);
    music_host::play_ticks(play, ticks);
    music_host::stop_module(play);
    host::Machine& m = host::machine();
    host::idle_until(play.first_tick_clock + ticks * MUSIC_TICK_CLOCKS);
    if (!write_chip_wav(argv[1], host::take_audio(m), WAV_RATE_HZ)) {
        std::fprintf(stderr, "tune_render: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %u ticks (one pass %u, %.2f s), %zu chip writes\n", argv[1], ticks, pass_ticks,
                pass_ticks / double(MUSIC_TICK_HZ), m.opl2.log.size());
    return 0;
}
