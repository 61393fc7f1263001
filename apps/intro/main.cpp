// intro: the show on the host's virtual PC.
//
//   intro --headless [options]     runs the show without a window (the only way so far)
//     --png-at SECONDS:FILE        the frame shown at that show time, as a PNG (repeatable)
//     --timeline                   the phases the machine saw, and the CPU time of the run
//     --esc-at SECONDS             Esc pressed at that show time, released 0.1 s later
//                                  (repeatable)
//     --opl-log FILE               the chip log: every OPL2 register write, one a line,
//                                  "clock register value" in hex (what tools/dro reads)
//     --wav FILE [--wav-rate HZ]   the show's sound, 16-bit mono, at the chip's 49,716 Hz or
//                                  converted to HZ (44100, 48000)
// Exits with the show's exit code.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "apps/intro/timeline.h"
#include "intro/intro.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/machine.h"

namespace {

struct FrameRequest {
    double seconds;
    std::string path;
    bool written = false;
};

struct Options {
    bool headless = false;
    bool timeline = false;
    std::vector<FrameRequest> frames;
    std::vector<host::KeyEvent> keys;
    std::string wav_path;
    std::string opl_log_path;
    uint32_t wav_rate_hz = OPL2_SAMPLE_RATE_HZ;
};

// One entry per option: its name, whether it takes a value, and what it does with it.
struct OptionSpec {
    const char* name;
    bool takes_value;
    bool (*apply)(Options&, const std::string& value);
};

bool parse_frame(Options& o, const std::string& value)
{
    const size_t colon = value.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) {
        return false;
    }
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    if (end != value.c_str() + colon || seconds < 0) {
        return false;
    }
    o.frames.push_back({seconds, value.substr(colon + 1)});
    return true;
}

// Esc as a hand presses it: the make code, and the break code a tenth of a second later.
bool parse_esc(Options& o, const std::string& value)
{
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0' || seconds < 0) {
        return false;
    }
    const uint64_t clock = static_cast<uint64_t>(seconds * host::MASTER_CLOCK_HZ);
    o.keys.push_back({clock, 0x01});
    o.keys.push_back({clock + host::MASTER_CLOCK_HZ / 10, 0x81});
    return true;
}

const OptionSpec OPTIONS[] = {
    {"--headless", false, [](Options& o, const std::string&) { return o.headless = true; }},
    {"--timeline", false, [](Options& o, const std::string&) { return o.timeline = true; }},
    {"--png-at", true, parse_frame},
    {"--esc-at", true, parse_esc},
    {"--opl-log", true,
     [](Options& o, const std::string& v) {
         o.opl_log_path = v;
         return true;
     }},
    {"--wav", true,
     [](Options& o, const std::string& v) {
         o.wav_path = v;
         return true;
     }},
    {"--wav-rate", true,
     [](Options& o, const std::string& v) {
         o.wav_rate_hz = static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
         return o.wav_rate_hz > 0;
     }},
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const OptionSpec* spec = std::find_if(std::begin(OPTIONS), std::end(OPTIONS),
                                              [&](const OptionSpec& s) { return arg == s.name; });
        if (spec == std::end(OPTIONS)) {
            std::fprintf(stderr, "intro: unknown option %s\n", arg.c_str());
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

// At each retrace start, writes the frames whose time has come: the first frame drawn at or
// after the requested moment.
void observe_frames(Options& options)
{
    if (options.frames.empty()) {
        return;
    }
    host::machine().frame_observer = [&options](const host::Machine& m) {
        const double now = double(m.clock) / host::MASTER_CLOCK_HZ;
        for (FrameRequest& request : options.frames) {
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
    };
}

bool write_opl_log(const std::vector<Opl2Write>& log, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "# clock (14,318,180 Hz from power-on) register value, in hex\n");
    for (const Opl2Write& w : log) {
        std::fprintf(file, "%llx %02x %02x\n", static_cast<unsigned long long>(w.clock), w.reg,
                     w.value);
    }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: intro --headless [--png-at SECONDS:FILE]... [--timeline]\n"
            "             [--esc-at SECONDS]... [--opl-log FILE] [--wav FILE [--wav-rate HZ]]\n");
        return 2;
    }
    if (!options.headless) {
        std::printf("intro: no window yet; running headless\n");
    }
    host::Machine& m = host::machine();
    m.trace_enabled = options.timeline;
    host::schedule_keys(options.keys);
    observe_frames(options);

    const std::clock_t cpu_start = std::clock();
    const int code = host::run_program(intro_main);
    const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;

    for (const FrameRequest& request : options.frames) {
        if (!request.written) {
            std::fprintf(stderr, "intro: the show ended before %.3f s; %s not written\n",
                         request.seconds, request.path.c_str());
        }
    }
    if (options.timeline) {
        std::fputs(format_timeline(find_phases(m.trace)).c_str(), stdout);
        std::printf("show %.3f s of machine time, CPU time %.3f s\n",
                    double(m.clock) / host::MASTER_CLOCK_HZ, cpu_seconds);
    }
    if (!options.opl_log_path.empty()) {
        if (!write_opl_log(m.opl2.log, options.opl_log_path)) {
            std::fprintf(stderr, "intro: cannot write %s\n", options.opl_log_path.c_str());
            return 1;
        }
        std::printf("chip log written to %s\n", options.opl_log_path.c_str());
    }
    if (!options.wav_path.empty()) {
        if (!write_chip_wav(options.wav_path, host::take_audio(m), options.wav_rate_hz)) {
            std::fprintf(stderr, "intro: cannot write %s\n", options.wav_path.c_str());
            return 1;
        }
        std::printf("sound written to %s\n", options.wav_path.c_str());
    }
    std::printf("exit code %d\n", code);
    return code;
}
