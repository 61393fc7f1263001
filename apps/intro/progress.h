// A progress bar on stderr for a headless run, shown once the run has taken a second.
#pragma once

#include <chrono>
#include <cstdint>

struct Progress {
    bool enabled = false;
    uint64_t total_clocks = 0;  // the show's length in master clocks
    std::chrono::steady_clock::time_point started{};
    std::chrono::steady_clock::time_point drawn{};
    bool shown = false;
};

void start_progress(Progress& p, bool enabled, uint64_t total_clocks);
void update_progress(Progress& p, uint64_t clock);
// Completes the bar's line if one was drawn.
void end_progress(Progress& p, uint64_t clock);
