// render_bench: the whole show run headless with its sound made and every output frame of a
// 60 frames-a-second video converted to RGB (nothing encoded), as a multiple of real time.
#include <chrono>
#include <cstdio>

#include "intro/host/show_run.h"
#include "platform/host/machine.h"
#include "platform/host/output_frames.h"
#include "platform/host/program/command_line.h"

namespace {

int measure()
{
    using clock = std::chrono::steady_clock;
    constexpr int RUNS = 3;
    double best_seconds = 1e9;
    uint64_t frames = 0, samples = 0, show_clocks = 0;
    for (int run = 0; run < RUNS; ++run) {
        host::Machine& m = intro_host::load_show();
        m.trace_enabled = false;
        OutputFrames output;
        uint64_t checksum = 0;
        const FrameSink sink = [&](const std::vector<uint8_t>& rgb) {
            checksum += rgb[rgb.size() / 2];
        };
        m.frame_observer = [&](const host::Machine& machine) { on_refresh(output, machine, sink); };
        const auto start = clock::now();
        intro_host::run_show();
        finish_output(output, m, sink);
        samples = host::take_audio(m).size();
        const double seconds = std::chrono::duration<double>(clock::now() - start).count();
        best_seconds = std::min(best_seconds, seconds);
        frames = output.emitted;
        show_clocks = m.clock;
        m.frame_observer = nullptr;
        if (checksum == 0xFFFFFFFFFFFFFFFF) {
            std::puts("");  // keeps the frames from being optimised away
        }
    }
    const double show_seconds = double(show_clocks) / MASTER_CLOCK_HZ;
    std::printf(
        "render: %.1f s show, %llu frames 640x480 RGB, %llu samples, best of %d: %.3f s, "
        "%.0fx real time\n",
        show_seconds, (unsigned long long)frames, (unsigned long long)samples, RUNS, best_seconds,
        show_seconds / best_seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{
        "The whole show run headless with its sound made and every output frame of a "
        "60 frames-a-second video converted to RGB (nothing encoded), best of 3 runs, "
        "as a multiple of real time.",
        "render_bench"};
    return program::run(app, argc, argv, measure);
}
