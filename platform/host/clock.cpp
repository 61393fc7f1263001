// The master clock and the events on it.
//
// Time moves only inside platform calls (advance). The devices' next events are gathered in
// next_event_clock: an IRQ0 edge of the timer chip, a retrace start or end, a scheduled key,
// a watch.
// wait_for_wall_clock is the one place where the host waits: paced by the wall clock, a jump
// and every event wait there until the wall clock has caught up with the machine's.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/host/devices.h"

namespace host {
namespace {

void sleep_until_wall_clock(Machine& m, uint64_t clock)
{
    using namespace std::chrono;
    if (!m.wall_clock_started) {
        m.wall_clock_started = true;
        m.wall_clock_origin =
            steady_clock::now() - nanoseconds(m.clock * 1000000000 / MASTER_CLOCK_HZ);
    }
    std::this_thread::sleep_until(m.wall_clock_origin +
                                  nanoseconds(clock * 1000000000 / MASTER_CLOCK_HZ));
}

// The one waiting point: a front end's own wait (a browser yields there), or a sleep.
void wait_for_wall_clock(Machine& m, uint64_t clock)
{
    if (m.wall_clock_wait) {
        m.wall_clock_wait(m, clock);
    } else {
        sleep_until_wall_clock(m, clock);
    }
}

void run_events_until(Machine& m, uint64_t target)
{
    while (m.next_event_clock <= target) {
        const uint64_t at = m.next_event_clock;
        // Paced, no event comes before its wall-clock time, not even one passed while the
        // program computes: the screen and the sound never run ahead of the viewer.
        if (m.pace == Pace::WallClock) {
            wait_for_wall_clock(m, at);
        }
        m.clock = at;
        if (m.pit.next_edge_clock == at) {
            pic_raise(m, 0);
            m.pit.next_edge_clock += pit_period_clocks(m.pit);
        }
        if (next_key_clock(m) == at) {
            keyboard_due(m);
        }
        const bool frame_starts = is_retrace_start(m.vga, at);
        std::vector<std::function<void(const Machine&)>> looks;
        for (auto due = m.watches.begin(); due != m.watches.end() && due->first <= at;) {
            looks.push_back(std::move(due->second));
            due = m.watches.erase(due);
        }
        schedule_next_event(m);
        if (frame_starts) {
            ++m.vga.frames;
            if (m.frame_observer) {
                m.frame_observer(m);
            }
        }
        for (const auto& look : looks) {
            look(m);
        }
    }
    m.clock = target;
}

}  // namespace

void advance(Machine& m, uint64_t clocks)
{
    const uint64_t target = m.clock + clocks;
    if (target >= m.next_event_clock) {
        run_events_until(m, target);
    } else {
        m.clock = target;
    }
}

void spend_cycles(Machine& m, uint32_t cycles, Interruptible interruptible)
{
    m.clock_fraction += uint64_t{cycles} * MASTER_CLOCK_HZ;
    uint64_t left = m.clock_fraction / CPU_HZ;
    m.clock_fraction %= CPU_HZ;
    // Instructions: an interrupt that comes due among them is taken at its moment, as a CPU
    // takes it between two of them, and they go on after its handler.
    while (interruptible == Interruptible::Yes && m.interrupts_enabled &&
           m.clock + left >= m.next_event_clock) {
        const uint64_t at = m.next_event_clock;
        left -= at - m.clock;
        run_events_until(m, at);
        take_interrupts(m);
    }
    advance(m, left);
}

void jump_to(Machine& m, uint64_t target)
{
    if (m.pace == Pace::WallClock) {
        wait_for_wall_clock(m, target);
    }
    run_events_until(m, std::max(m.clock, target));
}

void skip_to_next_event(Machine& m)
{
    jump_to(m, m.next_event_clock);
}

void idle_until(uint64_t clock)
{
    Machine& m = machine();
    take_interrupts(m);
    while (m.clock < clock) {
        jump_to(m, std::min(clock, m.next_event_clock));
        take_interrupts(m);
    }
}

void schedule_next_event(Machine& m)
{
    const uint64_t watch = m.watches.empty() ? UINT64_MAX : m.watches.begin()->first;
    m.next_event_clock = std::min(
        {m.pit.next_edge_clock, next_retrace_edge(m.vga, m.clock), next_key_clock(m), watch});
}

void watch_at(uint64_t clock, std::function<void(const Machine&)> look)
{
    Machine& m = machine();
    if (clock <= m.clock) {
        look(m);
        return;
    }
    m.watches.emplace(clock, std::move(look));
    schedule_next_event(m);
}

}  // namespace host
