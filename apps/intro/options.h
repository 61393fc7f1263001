// The intro program's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/machine.h"

struct FrameRequest {
    double seconds;
    std::string path;
    bool written = false;
};

struct Options {
    bool help = false;
    bool headless = false;
    bool timeline = false;
    bool quiet = false;
    std::vector<FrameRequest> frames;
    std::string video_path;
    std::string wav_path;
    uint32_t wav_rate_hz = OPL2_SAMPLE_RATE_HZ;
    std::string opl_log_path;
    std::string timeline_json_path;
    std::string module_path;           // another tune in the embedded one's place
    std::vector<host::KeyEvent> keys;  // pressed during the show
};

// Fills options from the command line; false with a message on stderr for an unknown
// option or a bad value.
bool parse_options(int argc, char** argv, Options& options);

// What --help prints.
extern const char USAGE[];
