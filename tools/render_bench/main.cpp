// render_bench: the whole show run headless with its sound made and every output frame of a
// 60 frames-a-second video converted to RGB (nothing encoded), as a multiple of real time; then
// the same without the chip's samples, which shows the OPL2 core's share.
#include <chrono>
#include <cstdio>

#include "intro/host/show_run.h"
#include "platform/host/machine.h"
#include "platform/host/output_frames.h"
#include "platform/host/program/command_line.h"

namespace {

constexpr int RUNS = 3;

struct Render {
    double seconds = 1e9;  // the best of the runs
    uint64_t frames = 0, samples = 0, show_clocks = 0;
};

// The best of RUNS renders; without the chip's samples the chip still runs its timers, so the
// show plays the same and only the synthesis is left out.
Render best_render(bool make_samples)
{
    using clock = std::chrono::steady_clock;
    Render best;
    for (int run = 0; run < RUNS; ++run) {
        host::Machine& m = intro_host::load_show();
        m.trace_enabled = false;
        m.opl2.make_samples = make_samples;
        OutputFrames output;
        uint64_t checksum = 0;
        const FrameSink sink = [&](const std::vector<uint8_t>& rgb) {
            checksum += rgb[rgb.size() / 2];
        };
        m.frame_observer = [&](const host::Machine& machine) { on_refresh(output, machine, sink); };
        const auto start = clock::now();
        intro_host::run_show();
        finish_output(output, m, sink);
        best.samples = host::take_audio(m).size();
        const double seconds = std::chrono::duration<double>(clock::now() - start).count();
        best.seconds = std::min(best.seconds, seconds);
        best.frames = output.emitted;
        best.show_clocks = m.clock;
        m.frame_observer = nullptr;
        if (checksum == 0xFFFFFFFFFFFFFFFF) {
            std::puts("");  // keeps the frames from being optimised away
        }
    }
    return best;
}

int measure()
{
    const Render full = best_render(true);
    const Render silent = best_render(false);
    const double show_seconds = double(full.show_clocks) / MASTER_CLOCK_HZ;
    std::printf(
        "render: %.1f s show, %llu frames 640x480 RGB, %llu samples, best of %d: %.3f s, "
        "%.0fx real time\n",
        show_seconds, (unsigned long long)full.frames, (unsigned long long)full.samples, RUNS,
        full.seconds, show_seconds / full.seconds);
    std::printf(
        "render without the chip's samples, best of %d: %.3f s, %.0fx real time (the OPL2 "
        "core's synthesis is %.0f %% of the render)\n",
        RUNS, silent.seconds, show_seconds / silent.seconds,
        100 * (full.seconds - silent.seconds) / full.seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{
        "The whole show run headless with its sound made and every output frame of a "
        "60 frames-a-second video converted to RGB (nothing encoded), best of 3 runs, "
        "as a multiple of real time; then the same without the chip's samples, the rest of "
        "the machine alone.",
        "render_bench"};
    return program::run(app, argc, argv, measure);
}
