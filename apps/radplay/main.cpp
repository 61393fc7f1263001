// radplay: any RAD 1.0 module played through the show's own player and OPL2 core, on the
// virtual PC, in the terminal with sound, or rendered to a WAV (radplay --help).
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "apps/radplay/guard_log.h"
#include "apps/radplay/live_play.h"
#include "apps/radplay/module_run.h"
#include "apps/radplay/play_length.h"
#include "music/host/module_figures.h"
#include "music/host/module_file.h"
#include "music/rad_format.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/chip_log.h"
#include "platform/host/machine.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/message_text.h"
#include "platform/host/program/output_file.h"

namespace {

// The quotient is about 50.001 ticks a second. It only turns a loop's tick count into seconds for
// the summary line: 3000 ticks print as 60.00 s.
constexpr double MUSIC_TICK_HZ = 1193180.0 / 23863;

// The defaults also mean "not given": an empty path asks for no output, and 0 loops or 0 seconds
// set no limit. The option checks refuse 0 for both, so a typed value can't be mistaken for the
// default.
struct Options {
    std::string path;
    std::string wav_path;
    uint32_t wav_rate_hz = OPL2_SAMPLE_RATE_HZ;
    std::string opl_log_path;
    int loops = 0;  // 0: endless when playing, one when rendering
    double seconds = 0;
    double start_at = 0;
    bool plain = false;
};

// The program's options on app.
void add_options(CLI::App& app, Options& o)
{
    app.description(
        "Plays a RAD version 1.0 module through the show's own player and OPL2 core on the "
        "virtual PC: in the terminal with sound, showing the order, pattern, line and the nine "
        "channels as a tracker does (Space pauses, Left and Right move between orders, q "
        "quits), or rendered to a WAV file. What the player's guards have to correct in a "
        "module that breaks the format is reported once, with where; play goes on.\n"
        "Exit code 0; 1 for a file that cannot be read or played or an output not written; 2 "
        "for a bad command line.");
    app.add_option("FILE", o.path, "the module (.rad)")->required();
    CLI::Option* wav = app.add_option(
        "--wav", o.wav_path,
        "render to this WAV instead of playing: 16-bit mono at the chip's 49,716 Hz; one pass and "
        "the start of the next (its first order entry), or --loops or --seconds");
    // Without --wav there is nothing to convert, so the rate alone is a command line error. Left
    // out, it stays at the chip's own rate.
    app.add_option("--wav-rate", o.wav_rate_hz,
                   "the WAV converted to this rate (44100, 48000; 8000 to 192000)")
        ->check(program::whole_in(8000, 192000))
        ->needs(wav);
    CLI::Option* loops = app.add_option("--loops", o.loops,
                                        "play N passes through the order list and the start of the "
                                        "next, then stop (1 to 10000; playing: endless by default)")
                             ->check(program::whole_in(1, 10000));
    // play looks at seconds first and would pass over a loop count given with it, so the two
    // exclude each other.
    app.add_option("--seconds", o.seconds, "stop after this much of the tune (0.001 to 86400)")
        ->check(program::real_in(0.001, 86400.0))
        ->excludes(loops);
    app.add_option("--start-at", o.start_at,
                   "start the player this many seconds after the virtual PC powers on (0 to "
                   "3600; default 0). The chip's own clocks (vibrato, tremolo, envelopes) run from "
                   "power-on: started at the moment the show starts its music, the chip writes "
                   "and the sound are the show's")
        ->check(program::real_in(0.0, 3600.0));
    app.add_option("--opl-log", o.opl_log_path,
                   "every OPL2 register write with its master-clock time (the intro's --opl-log "
                   "text)");
    app.add_flag("--plain", o.plain,
                 "a line for each order entry instead of the play screen (the default when the "
                 "output is not a terminal)");
}

// Puts a space for each byte outside 0x20..0x7E, so the length stays the same and no control code
// reaches the terminal. A two-byte UTF-8 letter becomes two spaces; bytes from 0x80 up fail the
// test whether char is signed or not.
std::string printable(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c >= 0x20 && c < 0x7F ? c : ' ';
    }
    return out;
}

// The module's description text, when it has one.
std::string description_of(const std::vector<uint8_t>& module, const RadLayout& layout)
{
    if (!(layout.flags & RAD_FLAG_DESCRIPTION)) {
        return "";
    }
    // The description lies between the header and the instrument list; the last byte before the
    // list is its terminator and is left out. This needs a layout that was read without error, as
    // the offsets are used unchecked.
    std::string text(module.begin() + RAD_HEADER_BYTES,
                     module.begin() + layout.instrument_list - 1);
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == 1) {
            c = ' ';
        }
    }
    return printable(text);
}

// Tries both outputs even when the first fails, so a bad WAV path doesn't cost the chip log.
// Returns 0 when all that was asked for is written, otherwise the code of the last failure.
int write_outputs(const Options& o, const std::vector<int16_t>& samples)
{
    int result = 0;
    std::string error;
    if (!o.wav_path.empty()) {
        if (write_chip_wav(o.wav_path, samples, o.wav_rate_hz, error)) {
            std::printf("sound written to %s\n", o.wav_path.c_str());
        } else {
            result = program::fail(error);
        }
    }
    if (!o.opl_log_path.empty()) {
        if (host::write_chip_log(o.opl_log_path, host::machine().opl2.log, error)) {
            std::printf("chip log written to %s\n", o.opl_log_path.c_str());
        } else {
            result = program::fail(error);
        }
    }
    return result;
}

// For rendering, where nothing is reported during play; play_live prints its own corrections.
void report_corrections(const radplay::GuardLog& log, const std::string& path)
{
    for (const radplay::GuardHit& hit : log.hits) {
        std::fprintf(stderr, "radplay: %s: corrected: %s\n", path.c_str(),
                     radplay::describe(hit).c_str());
    }
}

// Renders the tune without a sound device or a screen, as fast as the machine allows.
std::vector<int16_t> render(radplay::ModuleRun& run, const radplay::PlayLength& length)
{
    std::vector<int16_t> sound;
    while (!radplay::play_is_over(run, length)) {
        radplay::play_tick(run);
        // play_tick appends to run.samples, so they are taken and cleared after each tick; left
        // there, they would be added again on the next round.
        sound.insert(sound.end(), run.samples.begin(), run.samples.end());
        run.samples.clear();
    }
    // Play stops only between ticks, so a length in samples is overshot by up to a tick. One
    // second asks for 49,716 samples, and what the last tick made beyond them is cut. A length in
    // passes keeps its whole last tick.
    if (length.samples != 0 && sound.size() > length.samples) {
        sound.resize(length.samples);
    }
    return sound;
}

// Every file asked for can be written, before the tune is played for it.
bool outputs_writable(const Options& o)
{
    // Goes on after a failure, so that one run names both paths when neither can be written.
    bool ok = true;
    for (const std::string& path : {o.wav_path, o.opl_log_path}) {
        std::string error;
        if (!path.empty() && !program::check_output(path, error)) {
            program::fail(error);
            ok = false;
        }
    }
    return ok;
}

int play(const Options& o)
{
    if (!outputs_writable(o)) {
        return program::EXIT_FAILED;
    }
    // The same reader as radinfo's: a module the player refuses is not played; one that
    // breaks a limit of the format plays, and what the guards correct is reported as it
    // happens.
    const music_host::ModuleFile file = music_host::read_module_file(o.path);
    // A message alone doesn't stop play: it may come with a refusal of 0, and then the module is
    // played all the same. A refusal other than 0 is the exit code.
    if (!file.message.empty()) {
        program::fail(file.message);
    }
    if (file.refusal != 0) {
        return file.refusal;
    }
    const std::vector<uint8_t>& module = file.bytes;
    const RadLayout layout = rad_read_layout({module.data(), uint32_t(module.size())});
    const std::optional<music_host::SongLoop> loop = music_host::find_loop(module);
    // With no loop found, the song's first line stands in, and each return to it counts as a pass.
    const radplay::SongPlace loop_place = {loop ? loop->order : uint16_t(0),
                                           loop ? loop->line : uint8_t(0)};

    radplay::PlayLength length;
    if (o.seconds > 0) {
        // Rounded to the nearest sample. The shortest time allowed, 0.001 s, is 49.716 samples and
        // gives 50, so the result can't be 0, which would mean no end.
        length.samples = uint64_t(o.seconds * OPL2_SAMPLE_RATE_HZ + 0.5);
    } else {
        // A given loop count holds for both ways. Without one, playing gets 0 and goes on until
        // the listener quits, while rendering gets 1, since an endless render would never return.
        length.passes = uint32_t(o.loops != 0 ? o.loops : o.wav_path.empty() ? 0 : 1);
    }

    radplay::ModuleRun run;
    radplay::GuardLog guards;
    // Set before start_module, because the guards can act during the player's start-up too.
    radplay::watch_guards(guards, run);
    const std::string description = description_of(module, layout);
    // The start time becomes master clocks, rounded to the nearest. The run takes its own copy of
    // the module's bytes.
    if (!radplay::start_module(run, module, loop_place,
                               uint64_t(o.start_at * MASTER_CLOCK_HZ + 0.5))) {
        return program::fail(program::printable(o.path) + ": the player refuses the module");
    }
    std::vector<int16_t> sound;
    if (!o.wav_path.empty()) {
        sound = render(run, length);
        report_corrections(guards, o.path);
    } else {
        radplay::LiveSettings live;
        live.path = o.path;
        live.title = o.path + (description.empty() ? "" : "  \"" + description + "\"");
        live.length = length;
        // Output sent to a pipe or a file gets the plain lines, as the play screen needs a
        // terminal.
        live.plain = o.plain || !isatty(STDOUT_FILENO);
        radplay::play_live(run, guards, live);
    }
    // Samples made while stopping land in run.samples, which render has already emptied into
    // sound, so the WAV ends where the tune was cut.
    radplay::stop_module(run);
    // The log and the run are locals of this function, so the watch has to end before they go.
    radplay::stop_watching_guards();
    // After live play sound is empty, which does no harm: with no WAV path it isn't looked at.
    const int result = write_outputs(o, sound);
    if (!o.wav_path.empty()) {
        // The seconds come from the samples at the chip's rate, before any conversion, so
        // --wav-rate doesn't change them.
        std::printf("%s: %u ticks, %.2f s", o.path.c_str(), run.ticks,
                    sound.size() / double(OPL2_SAMPLE_RATE_HZ));
        if (loop) {
            std::printf(" (one pass %u ticks, %.2f s, then back to order %u line %u)", loop->ticks,
                        loop->ticks / MUSIC_TICK_HZ, loop->order, loop->line);
        }
        std::printf("\n");
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"", "radplay"};
    Options o;
    // The options are bound to o's fields by reference and filled in when the command line is
    // parsed, so o must live as long as app; play reads it only after that.
    add_options(app, o);
    return program::run(app, argc, argv, [&] { return play(o); });
}
