// tune_render: plays the embedded module through the show's own player on the virtual PC and
// writes what the OPL2 makes of it as a WAV, for listening to the tune and its loop.
//   tune_render OUT.wav [TAIL_SECONDS]   one pass, then TAIL_SECONDS (default 5) of the next
#include <cstdio>
#include <exception>
#include <vector>

#include "assets/assets.h"
#include "music/line_sequencing.h"
#include "music/music_timer.h"
#include "music/player_state.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/machine.h"
#include "platform/host/opl2/opl2_stream.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/output_file.h"
#include "tools/radc/rad_figures.h"

namespace {

constexpr uint16_t OPL_ADDRESS_PORT = 0x388;
constexpr uint16_t OPL_DATA_PORT = 0x389;
constexpr uint64_t MASTER_CLOCKS_PER_PIT_COUNT =
    12;  // the timer chip runs at 1/12 of the PC's clock
constexpr uint32_t WAV_RATE_HZ = 44100;
constexpr long MUSIC_TICK_HZ = 50;
constexpr double MOST_TAIL_SECONDS = 600;  // ten minutes of 44.1 kHz sound: 53 MB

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

int run(const std::string& output, double tail_seconds)
{
    std::string error;
    if (!program::check_output(output, error)) {
        return program::fail(error);
    }
    long pass_ticks = 0;
    try {
        const std::vector<uint8_t> module(RadModule, RadModule + RAD_MODULE_SIZE);
        pass_ticks = radc::module_figures(module).ticks_per_pass;
    } catch (const std::exception& e) {
        return program::fail(e.what());
    }

    host::reset_machine();
    if (!player_init(RadModule, RAD_MODULE_SIZE)) {
        return program::fail("the player refuses the module");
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
    if (!write_chip_wav(output, samples, WAV_RATE_HZ, error)) {
        return program::fail(error);
    }
    std::printf("%s: %ld ticks (one pass %ld, %.2f s), %zu chip writes\n", output.c_str(), ticks,
                pass_ticks, pass_ticks / double(MUSIC_TICK_HZ), log.size());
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
    return program::run(app, argc, argv, [&] { return run(output, tail_seconds); });
}
