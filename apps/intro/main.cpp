// intro: the show on the host's virtual PC, in a window or rendered headless (intro --help).
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "apps/intro/options.h"
#include "apps/intro/progress.h"
#include "apps/intro/timeline.h"
#include "apps/intro/video_file.h"
#include "apps/intro/window.h"
#include "intro/host/show_run.h"
#include "intro/show_module.h"
#include "music/host/module_file.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/chip_log.h"
#include "platform/host/machine.h"
#include "platform/host/output_frames.h"

namespace {

constexpr const char* NO_DISPLAY_VIDEO = "out/intro.mp4";
constexpr uint32_t VIDEO_FRAMES_PER_SECOND = 60;

// The show's length, for the progress bar: a run of the machine alone is quick.
uint64_t show_clocks(const Options& options)
{
    host::Machine& m = intro_host::load_show(options.keys);
    m.trace_enabled = false;
    m.opl2.make_samples = false;
    intro_host::run_show();
    return m.clock;
}

// The first frame drawn at or after each requested moment.
void write_due_frames(std::vector<FrameRequest>& frames, const host::Machine& m)
{
    const double now = double(m.clock) / MASTER_CLOCK_HZ;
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

// Written whole or not at all: into a file beside it, then moved into place.
bool write_timeline_json(const std::string& path, const nlohmann::json& timeline)
{
    const std::string part = path + ".part";
    {
        std::ofstream file(part);
        file << timeline.dump(1) << '\n';
        if (!file.flush()) {
            std::remove(part.c_str());
            return false;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return false;
    }
    return true;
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
    music_host::ModuleFile tune;
    if (!options.module_path.empty()) {
        tune = music_host::read_module_file(options.module_path);
        if (!tune.message.empty()) {
            std::fprintf(stderr, "intro: %s\n", tune.message.c_str());
        }
        if (tune.refusal != 0) {
            return tune.refusal;
        }
        set_show_module(tune.bytes.data(), uint32_t(tune.bytes.size()));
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

    host::Machine& m = intro_host::load_show(options.keys);
    const bool want_json = !options.timeline_json_path.empty();
    m.trace_enabled = options.timeline || want_json;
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
    const int code = intro_host::run_show();
    const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    m.frame_observer = nullptr;
    end_progress(progress, m.clock);

    const double show_seconds = double(m.clock) / MASTER_CLOCK_HZ;
    std::vector<Phase> phases;
    if (m.trace_enabled) {
        phases = find_phases(m.trace);
    }
    if (options.timeline) {
        std::fputs(format_timeline(phases).c_str(), stdout);
        std::printf("show %.3f s of machine time, CPU time %.3f s\n", show_seconds, cpu_seconds);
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
    if (want_json) {
        nlohmann::json timeline = {{"show_seconds", show_seconds},
                                   {"exit_code", code},
                                   {"cpu_seconds", cpu_seconds},
                                   {"phases", timeline_json(phases)}};
        if (!window) {
            // At 49,716 Hz, from power-on to the exit: made, or passed when no one listens.
            timeline["chip_samples"] = m.opl2.stream.chip.samples;
        } else {
            const WindowFigures f = window_figures(*window);
            timeline["window"] = {{"latest_frame_ms", f.latest_frame_ms},
                                  {"earliest_frame_ms", f.earliest_frame_ms},
                                  {"sound", f.sound},
                                  {"device_rate_hz", f.device_rate_hz},
                                  {"latency_ms", f.latency_ms},
                                  {"least_queued_ms", f.least_queued_ms},
                                  {"underruns", f.underruns},
                                  {"stalls_skipped", f.stalls_skipped}};
        }
        if (write_timeline_json(options.timeline_json_path, timeline)) {
            std::printf("timeline written to %s\n", options.timeline_json_path.c_str());
        } else {
            std::fprintf(stderr, "intro: cannot write %s\n", options.timeline_json_path.c_str());
            result = 1;
        }
    }
    std::printf("exit code %d\n", code);
    return result;
}
