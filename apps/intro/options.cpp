/*
 * Declares the command line with CLI11 and turns what it reads into an Options. Plain options are
 * written straight into a field; --png-at and --esc-at go through callbacks that split or expand
 * each value into frame requests and key events. Validators run on the values before those
 * callbacks, so the callbacks convert without checking again. How the options combine is not
 * judged here: run_show gives that its meaning.
 */
#include "apps/intro/options.h"

#include "platform/host/program/command_line.h"

namespace {

constexpr double MOST_SECONDS = 1e6;

// SECONDS:FILE, the seconds a number that real_in takes.
CLI::Validator frame_request()
{
    // Copied into the lambda below, which outlives this function.
    const CLI::Validator seconds = program::real_in(0, MOST_SECONDS);
    return CLI::Validator(
        [seconds](std::string& value) -> std::string {
            // The first colon divides, so the path may hold more: 2.5:a:b.png is 2.5 and a:b.png.
            // The callback of --png-at must split the same way.
            const size_t colon = value.find(':');
            if (colon == std::string::npos || colon + 1 == value.size()) {
                return "'" + value + "' is not SECONDS:FILE";
            }
            // A copy goes to the range check, so that whatever it does to its text, value reaches
            // the callback whole.
            std::string text = value.substr(0, colon);
            return seconds(text);
        },
        "");
}

// Esc as a hand presses it: the make code, and the break code a tenth of a second later.
void press_esc(Options& o, double seconds)
{
    const auto clock = static_cast<uint64_t>(seconds * MASTER_CLOCK_HZ);
    // A break code is the make code with its top bit set: 0x01 | 0x80 = 0x81.
    o.keys.push_back({clock, 0x01});
    o.keys.push_back({clock + MASTER_CLOCK_HZ / 10, 0x81});
}

}  // namespace

void add_options(CLI::App& app, Options& o)
{
    app.description(
        "Runs the show on the virtual PC: in a window with sound by default (F11 or Alt+Enter: "
        "full screen; Esc ends the show as on DOS), or headless.");
    app.footer(
        "With no display the show is rendered to out/intro.mp4 instead of a window.\n"
        "Closing the window or Ctrl-C cuts the show short: --wav and --opl-log are written up "
        "to that moment, a video is not.\n"
        "Exit code: the show's (0); 1 when an output could not be written; 2 for a bad command "
        "line; 130 after Ctrl-C.");
    app.add_flag("--headless", o.headless, "no window, no sound device: as fast as it goes");
    // A path here also keeps the window from opening, with or without --headless.
    app.add_option("--video", o.video_path,
                   "render the show to a video, 640x480 at 60 frames a second with its sound "
                   "(headless; needs ffmpeg)")
        ->type_name("FILE.mp4");
    app.add_option("--wav", o.wav_path, "the show's sound, 16-bit mono, at the chip's 49,716 Hz")
        ->type_name("FILE");
    // Left out, the field keeps the chip's own rate and the range is not tested.
    app.add_option("--wav-rate", o.wav_rate_hz,
                   "... or converted to HZ (44100, 48000; 8000 to 192000)")
        ->type_name("HZ")
        ->check(program::whole_in(8000, 192000));
    app.add_option_function<std::vector<std::string>>(
           "--png-at",
           [&o](const std::vector<std::string>& values) {
               for (const std::string& value : values) {
                   // The check has made sure of a colon with a path after it and a number before
                   // it, so substr and stod have what they need.
                   const size_t colon = value.find(':');
                   o.frames.push_back({std::stod(value.substr(0, colon)), value.substr(colon + 1)});
               }
           },
           "the frame shown at that show time, as a PNG (repeatable)")
        ->type_name("SECONDS:FILE")
        ->check(frame_request());
    app.add_option_function<std::vector<double>>(
           "--esc-at",
           [&o](const std::vector<double>& values) {
               for (const double seconds : values) {
                   press_esc(o, seconds);
               }
           },
           "Esc pressed at that show time, released 0.1 s later (repeatable)")
        ->type_name("SECONDS")
        ->check(program::real_in(0, MOST_SECONDS));
    app.add_option("--opl-log", o.opl_log_path,
                   "every OPL2 register write with its master-clock time (\"CLOCK REGISTER "
                   "VALUE\" in hex, one a line)")
        ->type_name("FILE");
    app.add_option("--module", o.module_path,
                   "the show with another tune: any RAD 1.0 module that the player takes "
                   "(checked as radinfo checks it)")
        ->type_name("FILE.rad");
    app.add_flag("--timeline", o.timeline,
                 "the phases the machine saw, and the CPU time of the run");
    app.add_option("--timeline-json", o.timeline_json_path,
                   "the same as JSON, for programs: the phases with their figures, the show's "
                   "length, exit code and chip samples, or the window's figures")
        ->type_name("FILE");
    app.add_flag("--quiet", o.quiet, "no progress bar");
}
