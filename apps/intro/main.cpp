// intro: the show on the host's virtual PC, in a window or rendered headless (intro --help).
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "apps/intro/options.h"
#include "apps/intro/progress.h"
#include "apps/intro/timeline.h"
#include "apps/intro/video_file.h"
#include "apps/intro/window.h"
#include "intro/host/chosen_module.h"
#include "intro/host/show_run.h"
#include "music/host/module_file.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/chip_log.h"
#include "platform/host/machine.h"
#include "platform/host/output_frames.h"
#include "platform/host/png.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/output_file.h"
#include "platform/host/program/stop_signals.h"

namespace {

// run_show makes the directory out for this path, and the help footer in options.cpp names it, so
// the three change together.
constexpr const char* NO_DISPLAY_VIDEO = "out/intro.mp4";
constexpr uint32_t VIDEO_FRAMES_PER_SECOND = 60;

// Why a show ended before its end: the viewer closed the window, or a signal came.
enum class CutShort { No, WindowClosed, Signal };

// The show's length, for the progress bar: a run of the machine alone is quick.
uint64_t show_clocks(const Options& options)
{
    // No trace and no samples: only the clock it ends on is wanted. That clock becomes the bar's
    // total, so this run must have the same keys and tune as the real one.
    host::Machine& m = intro_host::load_show(options.keys);
    m.trace_enabled = false;
    m.opl2.make_samples = false;
    intro_host::run_show();
    return m.clock;
}

double seconds_at(uint64_t clock)
{
    return double(clock) / MASTER_CLOCK_HZ;
}

std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// The first frame drawn at or after each requested moment; false if one could not be written.
bool write_due_frames(std::vector<FrameRequest>& frames, const host::Machine& m)
{
    const double now = seconds_at(m.clock);
    bool ok = true;
    for (FrameRequest& request : frames) {
        // A request for 2.000 s is passed over by a frame at 1.990 s and served by one at 2.004 s.
        // Requests may be in any order, and several can fall on one frame.
        if (request.taken || request.seconds > now) {
            continue;
        }
        // Marked before the write, so that a failure is told once and not tried again at each
        // later frame.
        request.taken = true;
        std::string error;
        if (host::write_png(host::render_frame(m), request.path, error)) {
            std::printf("frame at %.3f s written to %s\n", now, request.path.c_str());
        } else {
            program::fail(error);
            ok = false;
        }
    }
    return ok;
}

// Every file asked for can be written, before the show is run for it.
bool outputs_writable(const Options& options)
{
    std::vector<std::string> paths = {options.wav_path, options.opl_log_path,
                                      options.timeline_json_path};
    for (const FrameRequest& request : options.frames) {
        paths.push_back(request.path);
    }
    bool ok = true;
    for (const std::string& path : paths) {
        std::string error;
        // An empty path is an output not asked for. The loop goes on after a failure, so that one
        // run names every bad path in the list. The video is not in it: open_video reports on its
        // own.
        if (!path.empty() && !program::check_output(path, error)) {
            program::fail(error);
            ok = false;
        }
    }
    return ok;
}

// Checks what can fail early, picks a window, a video or neither, runs the show with an observer
// called at each frame, then writes the files. Once the show has run, a failed output changes the
// result but does not stop the ones after it.
int run_show(Options& options)
{
    if (!outputs_writable(options)) {
        return program::EXIT_FAILED;
    }
    music_host::ModuleFile tune;  // played by the show to its end
    if (!options.module_path.empty()) {
        tune = music_host::read_module_file(options.module_path);
        // A message with no refusal is only told, and the show goes on; a refusal is the exit
        // code.
        if (!tune.message.empty()) {
            program::fail(tune.message);
        }
        if (tune.refusal != 0) {
            return tune.refusal;
        }
        // Done before both show_clocks and the real load, so that the measured length is that of
        // this tune.
        set_show_module(tune.bytes.data(), uint32_t(tune.bytes.size()));
    }
    auto window = std::unique_ptr<Window, void (*)(Window*)>(nullptr, nullptr);
    if (!options.headless && options.video_path.empty()) {
        window = open_window();
        if (!window) {
            if (!ffmpeg_installed()) {
                return program::fail(
                    std::string("no display, and no ffmpeg to render the show to ") +
                    NO_DISPLAY_VIDEO +
                    " instead: install ffmpeg (apt-get install ffmpeg), or run "
                    "--headless with --wav FILE or --png-at SECONDS:FILE "
                    "(intro --help)");
            }
            std::printf("intro: no display; rendering the show to %s\n", NO_DISPLAY_VIDEO);
            std::fflush(stdout);  // before the progress bar on stderr
            mkdir("out", 0777);
            // From here the run is as if --video had been given: rendering, the progress bar and
            // the sound all follow from this path.
            options.video_path = NO_DISPLAY_VIDEO;
        }
    }
    // A signal is then noted, and the frame observer asks for it, so the run can end in order and
    // its files can still be dealt with.
    program::catch_stop_signals();

    VideoFile video;
    // Never true together with a window: one is opened only when no video path is set, and the
    // fallback sets the path only when none opened.
    const bool rendering = !options.video_path.empty();
    std::string error;
    if (rendering && !open_video(video, options.video_path, OUTPUT_WIDTH, OUTPUT_HEIGHT,
                                 VIDEO_FRAMES_PER_SECOND, error)) {
        return program::fail(error);
    }

    Progress progress;
    // A video takes seconds to encode; everything else is done within about one.
    const bool show_progress = rendering && !options.quiet;
    // The measuring run is an argument, so it is over before start_progress takes the starting
    // time, and its own load_show comes before the one below.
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
        // record is copied, since it ends with this block while the observer is called during the
        // show.
        host::set_audio_observer(m, [&, record](const int16_t* samples, size_t count) {
            window_play(*window, samples, count);
            if (record) {
                recorded.insert(recorded.end(), samples, samples + count);
            }
        });
    }

    OutputFrames output;
    output.frames_per_second = VIDEO_FRAMES_PER_SECOND;
    const FrameSink to_video = [&](const std::vector<uint8_t>& rgb) {
        write_video_frame(video, rgb);
    };
    bool frames_ok = true;
    CutShort cut_short = CutShort::No;
    m.frame_observer = [&](const host::Machine& machine) {
        // The call stands on the left of && so that later frames are still written after one has
        // failed.
        frames_ok = write_due_frames(options.frames, machine) && frames_ok;
        if (rendering) {
            on_refresh(output, machine, to_video);
        }
        if (window && !window_refresh(*window, host::machine())) {
            cut_short = CutShort::WindowClosed;
        }
        if (program::stop_signal() != 0) {
            cut_short = CutShort::Signal;
        }
        update_progress(progress, machine.clock);
        // Last, so that this frame has gone to the outputs before the show ends. A signal
        // overrides a window closed in the same frame.
        if (cut_short != CutShort::No) {
            host::end_program(0);
        }
    };

    const std::clock_t cpu_start = std::clock();
    const int code = intro_host::run_show();
    const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    // The observer refers to this function's locals, and the machine is not owned here, so it must
    // not keep it.
    m.frame_observer = nullptr;
    end_progress(progress, m.clock);
    const double ended = seconds_at(m.clock);

    std::vector<Phase> phases;
    if (m.trace_enabled) {
        phases = find_phases(m.trace);
    }
    if (options.timeline) {
        std::fputs(format_timeline(phases).c_str(), stdout);
        std::printf("show %.3f s of machine time, CPU time %.3f s\n", ended, cpu_seconds);
    }
    // The show's own code stands only while the outputs succeed; a failure below replaces it.
    int result = frames_ok ? code : program::EXIT_FAILED;
    // With a window the sound is what the observer kept, which is nothing without --wav; no later
    // step needs it then.
    const std::vector<int16_t> sound = window ? std::move(recorded) : host::take_audio(m);
    const std::string at = seconds_text(ended);
    const int signal = program::stop_signal();
    if (cut_short != CutShort::No) {
        program::fail("the show was cut short at " + at + " s " +
                      (cut_short == CutShort::WindowClosed ? std::string("as the window closed")
                       : signal == SIGINT                  ? std::string("by Ctrl-C")
                                                           : std::string("by SIGTERM")));
    }
    if (rendering && cut_short != CutShort::No) {
        abandon_video(video);
        result = program::fail(options.video_path + " not written");
    } else if (rendering) {
        // Sends what is still due through to_video, so it must come before close_video, which
        // takes the sound and ends the file.
        finish_output(output, m, to_video);
        if (close_video(video, sound, OPL2_SAMPLE_RATE_HZ, error)) {
            std::printf("video written to %s\n", options.video_path.c_str());
        } else {
            result = program::fail(error);
        }
    }
    for (const FrameRequest& request : options.frames) {
        // A request for 70 s in a show that ended at 60.000 s is told here, whether the show was
        // cut or ran out.
        if (!request.taken) {
            result = program::fail("no frame at " + seconds_text(request.seconds) +
                                   " s, the show ended at " + at + " s: " + request.path +
                                   " not written");
        }
    }
    const std::string up_to = cut_short == CutShort::No ? "" : ", up to " + at + " s,";
    if (!options.wav_path.empty()) {
        if (write_chip_wav(options.wav_path, sound, options.wav_rate_hz, error)) {
            std::printf("sound%s written to %s\n", up_to.c_str(), options.wav_path.c_str());
        } else {
            result = program::fail(error);
        }
    }
    if (!options.opl_log_path.empty()) {
        if (host::write_chip_log(options.opl_log_path, m.opl2.log, error)) {
            std::printf("chip log%s written to %s\n", up_to.c_str(), options.opl_log_path.c_str());
        } else {
            result = program::fail(error);
        }
    }
    if (window) {
        print_window_figures(*window, m);
    }
    if (want_json) {
        nlohmann::json timeline = {{"show_seconds", ended},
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
        if (program::write_output(options.timeline_json_path, timeline.dump(1) + "\n", error)) {
            std::printf("timeline written to %s\n", options.timeline_json_path.c_str());
        } else {
            result = program::fail(error);
        }
    }
    // After a cut the end was asked for by the observer, not by the show, so there is no code of
    // the show's to print.
    if (cut_short == CutShort::No) {
        std::printf("exit code %d\n", code);
    }
    // A signal outranks the result, so a caller sees 130 after Ctrl-C even when a file failed. It
    // counts also if it came after the last frame, when the show itself was not cut.
    return signal != 0 ? program::exit_code_for(signal) : result;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"", "intro"};
    Options options;
    // app keeps references into options and fills them while run parses, before the lambda is
    // called.
    add_options(app, options);
    return program::run(app, argc, argv, [&] { return run_show(options); });
}
