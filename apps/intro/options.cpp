#include "apps/intro/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

const char USAGE[] =
    "usage: intro [options]\n"
    "Runs the show on the virtual PC: in a window with sound by default (F11 or Alt+Enter:\n"
    "full screen; Esc ends the show as on DOS), or headless.\n"
    "\n"
    "  --headless               no window, no sound device: as fast as the machine allows\n"
    "  --video FILE.mp4         render the show to a video, 640x480 at 60 frames a second\n"
    "                           with its sound (headless; needs ffmpeg)\n"
    "  --wav FILE               the show's sound, 16-bit mono, at the chip's 49,716 Hz\n"
    "  --wav-rate HZ            ... or converted to HZ (44100, 48000)\n"
    "  --png-at SECONDS:FILE    the frame shown at that show time, as a PNG (repeatable)\n"
    "  --esc-at SECONDS         Esc pressed at that show time, released 0.1 s later\n"
    "                           (repeatable)\n"
    "  --opl-log FILE           every OPL2 register write with its master-clock time\n"
    "                           (\"CLOCK REGISTER VALUE\" in hex, one a line)\n"
    "  --module FILE.rad        the show with another tune: any RAD 1.0 module that the\n"
    "                           player takes (checked as radinfo checks it)\n"
    "  --timeline               the phases the machine saw, and the CPU time of the run\n"
    "  --timeline-json FILE     the same as JSON, for programs: the phases with their\n"
    "                           figures, the show's length, exit code and chip samples,\n"
    "                           or the window's figures\n"
    "  --quiet                  no progress bar\n"
    "  --help                   this text\n"
    "\n"
    "With no display the show is rendered to out/intro.mp4 instead of a window.\n"
    "Exits with the show's exit code; 2 for a bad command line.\n";

namespace {

// One entry per option: its name, whether it takes a value, and what it does with it.
struct OptionSpec {
    const char* name;
    bool takes_value;
    bool (*apply)(Options&, const std::string& value);
};

bool parse_seconds(const std::string& text, double& seconds)
{
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && seconds >= 0 && seconds < 1e6;
}

bool parse_frame(Options& o, const std::string& value)
{
    const size_t colon = value.find(':');
    double seconds;
    if (colon == std::string::npos || colon + 1 == value.size() ||
        !parse_seconds(value.substr(0, colon), seconds)) {
        return false;
    }
    o.frames.push_back({seconds, value.substr(colon + 1)});
    return true;
}

bool set_path(std::string& path, const std::string& value)
{
    path = value;
    return !value.empty();
}

// Esc as a hand presses it: the make code, and the break code a tenth of a second later.
bool parse_esc(Options& o, const std::string& value)
{
    double seconds;
    if (!parse_seconds(value, seconds)) {
        return false;
    }
    const auto clock = static_cast<uint64_t>(seconds * MASTER_CLOCK_HZ);
    o.keys.push_back({clock, 0x01});
    o.keys.push_back({clock + MASTER_CLOCK_HZ / 10, 0x81});
    return true;
}

const OptionSpec OPTIONS[] = {
    {"--help", false, [](Options& o, const std::string&) { return o.help = true; }},
    {"--headless", false, [](Options& o, const std::string&) { return o.headless = true; }},
    {"--timeline", false, [](Options& o, const std::string&) { return o.timeline = true; }},
    {"--quiet", false, [](Options& o, const std::string&) { return o.quiet = true; }},
    {"--png-at", true, parse_frame},
    {"--video", true, [](Options& o, const std::string& v) { return set_path(o.video_path, v); }},
    {"--wav", true, [](Options& o, const std::string& v) { return set_path(o.wav_path, v); }},
    {"--opl-log", true,
     [](Options& o, const std::string& v) { return set_path(o.opl_log_path, v); }},
    {"--timeline-json", true,
     [](Options& o, const std::string& v) { return set_path(o.timeline_json_path, v); }},
    {"--esc-at", true, parse_esc},
    {"--module", true, [](Options& o, const std::string& v) { return set_path(o.module_path, v); }},
    {"--wav-rate", true,
     [](Options& o, const std::string& v) {
         char* end = nullptr;
         const unsigned long hz = std::strtoul(v.c_str(), &end, 10);
         o.wav_rate_hz = static_cast<uint32_t>(hz);
         return !v.empty() && *end == '\0' && hz >= 8000 && hz <= 192000;
     }},
};

}  // namespace

bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const OptionSpec* spec = std::find_if(std::begin(OPTIONS), std::end(OPTIONS),
                                              [&](const OptionSpec& s) { return arg == s.name; });
        if (spec == std::end(OPTIONS)) {
            std::fprintf(stderr, "intro: unknown option %s (intro --help lists them)\n",
                         arg.c_str());
            return false;
        }
        std::string value;
        if (spec->takes_value) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "intro: %s needs a value\n", spec->name);
                return false;
            }
            value = argv[++i];
        }
        if (!spec->apply(options, value)) {
            std::fprintf(stderr, "intro: bad value for %s: %s\n", spec->name, value.c_str());
            return false;
        }
    }
    return true;
}
