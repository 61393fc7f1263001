/*
 * Draws the rendering's progress on one line of stderr, rewritten in place. start_progress must
 * come first, as it sets the time that the first delay and the speed are measured from;
 * update_progress may then be called at every frame and limits its own drawing.
 */
#include "apps/intro/progress.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/machine.h"

namespace {

constexpr int BAR_WIDTH = 40;
constexpr auto SHOW_AFTER = std::chrono::seconds(1);
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(100);

void draw(const Progress& p, uint64_t clock, std::chrono::steady_clock::time_point now)
{
    const double show_seconds = double(clock) / MASTER_CLOCK_HZ;
    const double total_seconds = double(p.total_clocks) / MASTER_CLOCK_HZ;
    // A total of 0 counts as complete, which avoids a division by zero, and a clock past the total
    // stays at 1.0, so filled never passes BAR_WIDTH. Halfway gives 20 marks and 50%.
    const double fraction = p.total_clocks ? std::min(1.0, double(clock) / p.total_clocks) : 1.0;
    const double wall_seconds = std::chrono::duration<double>(now - p.started).count();
    char bar[BAR_WIDTH + 1];
    const int filled = int(fraction * BAR_WIDTH);
    for (int i = 0; i < BAR_WIDTH; ++i) {
        bar[i] = i < filled ? '#' : '.';
    }
    bar[BAR_WIDTH] = '\0';
    std::fprintf(stderr, "\rrendering [%s] %3d%%  %5.1f of %.1f s, %.0fx real time ", bar,
                 int(fraction * 100), show_seconds, total_seconds,
                 wall_seconds > 0 ? show_seconds / wall_seconds : 0.0);
}

}  // namespace

void start_progress(Progress& p, bool enabled, uint64_t total_clocks)
{
    p.enabled = enabled;
    p.total_clocks = total_clocks;
    p.started = std::chrono::steady_clock::now();
    p.shown = false;
}

void update_progress(Progress& p, uint64_t clock)
{
    if (!p.enabled) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // drawn means nothing until shown is set, so the first drawing waits only for SHOW_AFTER.
    if (now - p.started < SHOW_AFTER || (p.shown && now - p.drawn < REDRAW_EVERY)) {
        return;
    }
    draw(p, clock, now);
    p.shown = true;
    p.drawn = now;
}

void end_progress(Progress& p, uint64_t clock)
{
    if (p.shown) {
        draw(p, clock, std::chrono::steady_clock::now());
        std::fputc('\n', stderr);
    }
}
