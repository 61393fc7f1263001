// opl2_bench: speed of the OPL2 core, printed as figures, on three chip logs: a synthetic one,
// the tune's own as the music player writes it on the virtual PC at 50 Hz, and the whole
// show's (tests/opl2/reference/show.log.xz). Each is rendered best of 3 on the core's block
// path (samples between writes channel by channel) and on its slot-exact path (every sample
// slot by slot, opl2_step), in CPU time of this thread; the ratio of the two is measured in
// the same run. `opl2_bench --wav FILE` also writes the tune's 97 s as heard.
//
// The synthetic log is nine channels playing notes with pitch slides, written at a 50 Hz tick
// the way the music player writes them: a new note on each channel every 12 ticks, and every
// tick a slide step on every channel (A0h/B0h rewritten with key-on unchanged).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "music/host/module_play.h"
#include "music/music_timer.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/chip_log.h"
#include "platform/host/machine.h"
#include "platform/host/opl2/opl2_stream.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/output_file.h"
#include "platform/host/xz_file.h"
#include "platform/pc_hardware.h"

namespace {

constexpr double SHOW_SECONDS = 97.0;
constexpr uint64_t TICK_CLOCKS = MASTER_CLOCK_HZ / 50;
constexpr uint8_t MODULATOR_OFFSET[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

struct Patch {
    uint8_t mod[5];  // 20h, 40h, 60h, 80h, E0h
    uint8_t car[5];
    uint8_t c0;
};

// Piano-like, organ (additive), bass with feedback, bell, string pad with vibrato and
// tremolo: the mix of envelopes and connections a tune uses.
constexpr Patch PATCHES[] = {
    {{0x01, 0x1A, 0xF2, 0x53, 0x00}, {0x01, 0x00, 0xF3, 0x74, 0x00}, 0x0C},
    {{0x21, 0x10, 0xF0, 0x0F, 0x01}, {0x21, 0x08, 0xF0, 0x0F, 0x00}, 0x01},
    {{0x00, 0x0D, 0xF8, 0x35, 0x00}, {0x01, 0x00, 0xF6, 0x56, 0x00}, 0x0E},
    {{0x07, 0x23, 0xF5, 0x24, 0x02}, {0x01, 0x00, 0xF4, 0x36, 0x00}, 0x06},
    {{0xE1, 0x16, 0x71, 0x13, 0x00}, {0xE1, 0x02, 0x61, 0x15, 0x00}, 0x0A},
};

struct LogWriter {
    std::vector<Opl2Write> log;
    uint64_t clock = 0;
    void write(uint8_t reg, uint8_t value)
    {
        log.push_back({clock, reg, value});
        clock += OPL2_WRITE_CLOCKS;
    }
};

std::vector<Opl2Write> nine_channel_log(double seconds)
{
    LogWriter w;
    w.write(0x01, 0x20);
    w.write(0xBD, 0xC0);
    const int ticks = static_cast<int>(seconds * 50);
    uint16_t fnum[9] = {};
    uint8_t block[9] = {};
    for (int tick = 0; tick < ticks; ++tick) {
        w.clock = std::max(w.clock, tick * TICK_CLOCKS);
        for (uint8_t ch = 0; ch < 9; ++ch) {
            const uint8_t m = MODULATOR_OFFSET[ch];
            if ((tick + ch) % 12 == 0) {
                const Patch& p = PATCHES[(tick / 12 + ch) % 5];
                w.write(static_cast<uint8_t>(0xB0 + ch), static_cast<uint8_t>(block[ch] << 2));
                for (int i = 0; i < 5; ++i) {
                    const uint8_t base[5] = {0x20, 0x40, 0x60, 0x80, 0xE0};
                    w.write(static_cast<uint8_t>(base[i] + m), p.mod[i]);
                    w.write(static_cast<uint8_t>(base[i] + m + 3), p.car[i]);
                }
                w.write(static_cast<uint8_t>(0xC0 + ch), p.c0);
                fnum[ch] = static_cast<uint16_t>(0x158 + 23 * ((tick / 12 * 7 + ch * 5) % 12));
                block[ch] = static_cast<uint8_t>(2 + (ch + tick / 48) % 4);
            } else {
                fnum[ch] = static_cast<uint16_t>(fnum[ch] + ((tick / 6) % 2 ? 2 : -2));
            }
            w.write(static_cast<uint8_t>(0xA0 + ch), static_cast<uint8_t>(fnum[ch]));
            w.write(static_cast<uint8_t>(0xB0 + ch),
                    static_cast<uint8_t>(0x20 | block[ch] << 2 | fnum[ch] >> 8));
        }
    }
    return w.log;
}

// The tune's chip log: the player started on the embedded module and ticked at 50 Hz.
std::vector<Opl2Write> tune_log(double seconds)
{
    music_host::ModulePlay play;
    music_host::start_module(RadModule, RAD_MODULE_SIZE, play);
    host::machine().opl2.make_samples = false;
    music_host::play_ticks(play,
                           static_cast<uint32_t>(seconds * MASTER_CLOCK_HZ / MUSIC_TICK_CLOCKS));
    return host::machine().opl2.log;
}

// The show's chip log, as the reference tests keep it.
std::vector<Opl2Write> show_log()
{
    std::vector<uint8_t> bytes;
    std::string error;
    std::vector<Opl2Write> log;
    if (!host::read_maybe_xz(OPL2_SHOW_LOG, host::CHIP_LOG_FILE, bytes, error)) {
        std::fprintf(stderr, "opl2_bench: %s\n", error.c_str());
        return log;
    }
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    if (!host::read_chip_log(text, log, error)) {
        std::fprintf(stderr, "opl2_bench: %s: %s\n", OPL2_SHOW_LOG, error.c_str());
    }
    return log;
}

double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best of 3 renders of the log up to end_clock, in CPU seconds.
double best_render(const std::vector<Opl2Write>& log, uint64_t end_clock, bool sample_by_sample,
                   std::vector<int16_t>& samples)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = cpu_seconds();
        samples = opl2_render_log(log, end_clock, OPL2_QUIRKS_CHIP, sample_by_sample);
        best = std::min(best, cpu_seconds() - start);
    }
    return best;
}

std::vector<int16_t> measure(const char* name, const std::vector<Opl2Write>& log,
                             uint64_t end_clock)
{
    std::vector<int16_t> samples;
    std::vector<int16_t> exact;
    const double blocks = best_render(log, end_clock, false, samples);
    const double slots = best_render(log, end_clock, true, exact);
    const double seconds = static_cast<double>(samples.size()) / OPL2_SAMPLE_RATE_HZ;
    const double rate = samples.size() / blocks;
    std::printf("opl2 %s: %zu writes, %.1f s of audio (%zu samples) in %.3f s of CPU (best of 3)\n",
                name, log.size(), seconds, samples.size(), blocks);
    std::printf(
        "opl2 %s: %.2f M samples/s, %.0fx real time (aim: 250x); %.1fx the slot-exact "
        "path (%.0fx real time)%s\n",
        name, rate / 1e6, rate / OPL2_SAMPLE_RATE_HZ, slots / blocks,
        samples.size() / slots / OPL2_SAMPLE_RATE_HZ,
        samples == exact ? "" : "; THE TWO PATHS DIFFER");
    return samples;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{
        "Speed of the OPL2 core, printed as figures, on a synthetic chip log of nine "
        "channels, on the tune's own and on the whole show's.",
        "opl2_bench"};
    std::string wav_path;
    app.add_option("--wav", wav_path, "also write the tune's 97 s as heard")->type_name("FILE");
    return program::run(app, argc, argv, [&] {
        std::string error;
        if (!wav_path.empty() && !program::check_output(wav_path, error)) {
            return program::fail(error);
        }
        const uint64_t end_clock = static_cast<uint64_t>(SHOW_SECONDS * MASTER_CLOCK_HZ);
        measure("nine channels, notes and slides", nine_channel_log(SHOW_SECONDS), end_clock);
        const std::vector<int16_t> tune = measure("the tune", tune_log(SHOW_SECONDS), end_clock);
        const std::vector<Opl2Write> show = show_log();
        if (!show.empty()) {
            measure("the whole show's log", show, show.back().clock + MASTER_CLOCK_HZ / 2);
        }
        if (!wav_path.empty()) {
            if (!write_chip_wav(wav_path, tune, OPL2_SAMPLE_RATE_HZ, error)) {
                return program::fail(error);
            }
            std::printf("opl2: the tune written to %s\n", wav_path.c_str());
        }
        return 0;
    });
}
