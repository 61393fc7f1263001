// The intro program's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/machine.h"

namespace CLI {
class App;
}

struct FrameRequest {
    double seconds;
    std::string path;
    bool taken = false;  // the moment came: the frame was written, or its failure told
};

struct Options {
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

// The program's options on app, filling options as they are parsed.
void add_options(CLI::App& app, Options& options);
