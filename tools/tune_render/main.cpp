// tune_render: plays the embedded module through the show's own player on the virtual PC and
// writes what the OPL2 makes of it as a WAV, for listening to the tune and its loop.
//   tune_render OUT.wav [TAIL_SECONDS]   one pass, then TAIL_SECONDS (default 5) of the next
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "assets/assets.h"
#include "music/line_sequencing.h"
#include "music/music_timer.h"
#include "music/player_state.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/machine.h"
#include "platform/host/opl2/opl2_stream.h"
#include "tools/radc/rad_figures.h"

namespace {

constexpr uint16_t OPL_ADDRESS_PORT = 0x388;
constexpr uint16_t OPL_DATA_PORT = 0x389;
constexpr uint64_t MASTER_CLOCKS_PER_PIT_COUNT =
    12;  // the timer chip runs at 1/12 of the PC's clock
constexpr uint32_t WAV_RATE_HZ = 44100;
constexpr long MUSIC_TICK_HZ = 50;

// Moves the chip's port writes out of the machine's trace into the chip log.
void take_opl_writes(std::vector<Opl2Write>& log, uint8_t& address)
{
    host::Machine& m = host::machine();
    for (const host::TraceEntry& e : m.trace) {
        if (e.event != host::Event::PortOut8) {
            continue;
        }
        if (e.port == OPL_ADDRESS_PORT) {
            address = static_cast<uint8_t>(e.value);
        }
        if (e.port == OPL_DATA_PORT) {
            log.push_back({e.clock, address, static_cast<uint8_t>(e.value)});
        }
    }
    m.trace.clear();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tune_render OUT.wav [TAIL_SECONDS]\n");
        return 2;
    }
    const double tail_seconds = argc == 3 ? std::atof(argv[2]) : 5.0;
    long pass_ticks = 0;
    try {
        const std::vector<uint8_t> module(RadModule, RadModule + RAD_MODULE_SIZE);
        pass_ticks = radc::module_figures(module).ticks_per_pass;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tune_render: %s\n", e.what());
        return 1;
    }

    host::reset_machine();
    if (!player_init(RadModule, RAD_MODULE_SIZE)) {
        std::fprintf(stderr, "tune_render: the player refuses the module\n");
        return 1;
    }
    // The rate the intro's music timer runs at: the timer chip's divisor for 50 Hz.
    timer_set_rate(MUSIC_TICK_HZ);
    const uint64_t tick_clocks = uint64_t{chain_step} * MASTER_CLOCKS_PER_PIT_COUNT;

    std::vector<Opl2Write> log;
    uint8_t address = 0;
    const long ticks = pass_ticks + static_cast<long>(tail_seconds * MUSIC_TICK_HZ);
    for (long t = 0; t < ticks; ++t) {
        host::Machine& m = host::machine();
        if (m.clock < t * tick_clocks) {
            m.clock = t * tick_clocks;
        }
        player_tick();
        take_opl_writes(log, address);
    }
    const std::vector<int16_t> samples = opl2_render_log(log, ticks * tick_clocks);
    if (!write_chip_wav(argv[1], samples, WAV_RATE_HZ)) {
        std::fprintf(stderr, "tune_render: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %ld ticks (one pass %ld, %.2f s), %zu chip writes\n", argv[1], ticks,
                pass_ticks, pass_ticks / double(MUSIC_TICK_HZ), log.size());
    return 0;
}
