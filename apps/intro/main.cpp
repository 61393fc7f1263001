// intro: the show on the host's virtual PC, in a window or rendered headless (intro --help).
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "apps/intro/options.h"
#include "apps/intro/output_frames.h"
#include "apps/intro/progress.h"
#include "apps/intro/timeline.h"
#include "apps/intro/video_file.h"
#include "apps/intro/window.h"
#include "intro/intro.h"
#include "intro/show_module.h"
#include "music/player_state.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/chip_log.h"
#include "platform/host/machine.h"
#include "tools/radinfo/module_file.h"

namespace {

constexpr const char* NO_DISPLAY_VIDEO = "out/intro.mp4";
constexpr uint32_t VIDEO_FRAMES_PER_SECOND = 60;

// Powers the machine on with the keys the options press.
host::Machine& power_on(const Options& options)
{
    host::reset_machine();
    host::schedule_keys(options.keys);
    return host::machine();
}

// The show's length, for the progress bar: a run of the machine alone is quick.
uint64_t show_clocks(const Options& options)
{
    host::Machine& m = power_on(options);
    m.trace_enabled = false;
    m.opl2.make_samples = false;
    host::run_program(intro_main);
    return m.clock;
}

// The first frame drawn at or after each requested moment.
void write_due_frames(std::vector<FrameRequest>& frames, const host::Machine& m)
{
    const double now = double(m.clock) / host::MASTER_CLOCK_HZ;
    for (FrameRequest& request : frames) {
        if (request.written || request.seconds > now) {
            continue;
        }
        request.written = true;
        if (host::write_png(host::render_frame(m), request.path.c_str())) {
            std::printf("frame at %.3f s written to %s\n", now, request.path.c_str());
        } else {
            std::fprintf(stderr, "intro: cannot write %s\n", request.path.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) {
        return 2;
    }
    if (options.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    radinfo::ModuleFile tune;
    if (!options.module_path.empty()) {
        tune = radinfo::read_module_file(options.module_path);
        if (!tune.message.empty()) {
            std::fprintf(stderr, "intro: %s\n", tune.message.c_str());
        }
        if (tune.refusal != 0) {
            return tune.refusal;
        }
        set_show_module(tune.bytes.data(), uint32_t(tune.bytes.size()));
        player_state = PlayerState{};  // the check played the module: the show starts afresh
    }
    auto window = std::unique_ptr<Window, void (*)(Window*)>(nullptr, nullptr);
    if (!options.headless && options.video_path.empty()) {
        window = open_window();
        if (!window) {
            std::printf("intro: no display; rendering the show to %s\n", NO_DISPLAY_VIDEO);
            mkdir("out", 0777);
            options.video_path = NO_DISPLAY_VIDEO;
        }
    }

    Progress progress;
    // A video takes seconds to encode; everything else is done within about one.
    const bool show_progress = !options.video_path.empty() && !options.quiet;
    start_progress(progress, show_progress, show_progress ? show_clocks(options) : 0);

    host::Machine& m = power_on(options);
    m.trace_enabled = options.timeline;
    // The chip's sound is made only for those who hear or keep it; a run for the chip log,
    // the timeline or frames takes every write and makes no sample.
    m.opl2.make_samples = window || !options.wav_path.empty() || !options.video_path.empty();
    std::vector<int16_t> recorded;  // the sound, when a window plays it and a file wants it
    if (window) {
        m.pace = host::Pace::WallClock;
        const bool record = !options.wav_path.empty();
        host::set_audio_observer(m, [&, record](const int16_t* samples, size_t count) {
            window_play(*window, samples, count);
            if (record) {
                recorded.insert(recorded.end(), samples, samples + count);
            }
        });
    }

    VideoFile video;
    OutputFrames output;
    output.frames_per_second = VIDEO_FRAMES_PER_SECOND;
    const FrameSink to_video = [&](const std::vector<uint8_t>& rgb) {
        write_video_frame(video, rgb);
    };
    const bool rendering = !options.video_path.empty();
    if (rendering && !open_video(video, options.video_path, OUTPUT_WIDTH, OUTPUT_HEIGHT,
                                 VIDEO_FRAMES_PER_SECOND)) {
        return 1;
    }
    m.frame_observer = [&](const host::Machine& machine) {
        write_due_frames(options.frames, machine);
        if (rendering) {
            on_refresh(output, machine, to_video);
        }
        if (window) {
            window_refresh(*window, host::machine());
        }
        update_progress(progress, machine.clock);
    };

    const std::clock_t cpu_start = std::clock();
    const int code = host::run_program(intro_main);
    const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    m.frame_observer = nullptr;
    end_progress(progress, m.clock);

    if (options.timeline) {
        std::fputs(format_timeline(find_phases(m.trace)).c_str(), stdout);
        std::printf("show %.3f s of machine time, CPU time %.3f s\n",
                    double(m.clock) / host::MASTER_CLOCK_HZ, cpu_seconds);
    }
    int result = code;
    const std::vector<int16_t> sound = window ? std::move(recorded) : host::take_audio(m);
    if (rendering) {
        finish_output(output, m, to_video);
        if (close_video(video, sound, OPL2_SAMPLE_RATE_HZ)) {
            std::printf("video written to %s\n", options.video_path.c_str());
        } else {
            result = 1;
        }
    }
    for (const FrameRequest& request : options.frames) {
        if (!request.written) {
            std::fprintf(stderr, "intro: the show ended before %.3f s; %s not written\n",
                         request.seconds, request.path.c_str());
        }
    }
    if (!options.wav_path.empty()) {
        if (write_chip_wav(options.wav_path, sound, options.wav_rate_hz)) {
            std::printf("sound written to %s\n", options.wav_path.c_str());
        } else {
            std::fprintf(stderr, "intro: cannot write %s\n", options.wav_path.c_str());
            result = 1;
        }
    }
    if (!options.opl_log_path.empty()) {
        if (host::write_chip_log(options.opl_log_path, m.opl2.log)) {
            std::printf("chip log written to %s\n", options.opl_log_path.c_str());
        } else {
            std::fprintf(stderr, "intro: cannot write %s\n", options.opl_log_path.c_str());
            result = 1;
        }
    }
    if (window) {
        print_window_figures(*window, m);
    }
    std::printf("exit code %d\n", code);
    return result;
}
