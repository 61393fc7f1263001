#include "platform/tick_delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/host/machine.h"

namespace {

// Clocks of one BIOS tick: 65,536 counts of the timer chip, 12 master clocks each.
constexpr uint64_t TICK_CLOCKS = BIOS_TICK_CLOCKS;
// What the read that sees the new tick adds: the BIOS tick handler and the INT 1Ah call.
constexpr uint64_t READ_SLACK_CLOCKS = 1000;

size_t tick_reads()
{
    const auto& trace = host::machine().trace;
    return std::count_if(trace.begin(), trace.end(), [](const host::TraceEntry& e) {
        return e.event == host::Event::Interrupt && e.port == 0x1A;
    });
}

// Starts the machine at `offset` clocks into a tick period, the count at `ticks`.
uint64_t start_at(uint32_t ticks, uint64_t offset)
{
    host::reset_machine();
    host::idle_until(TICK_CLOCKS + offset);
    host::set_bios_ticks(ticks);
    host::machine().trace.clear();
    return host::machine().clock;
}

TEST(WaitTicks, ZeroReturnsAfterTheFirstRead)
{
    const uint64_t start = start_at(100, TICK_CLOCKS / 2);
    wait_ticks(0);
    EXPECT_EQ(tick_reads(), 2u);  // the target's read, then the one that meets it
    EXPECT_LT(host::machine().clock - start, TICK_CLOCKS);
}

// Wherever the count stands: the 16-bit wrap (65,535 to 0 in the low bits) and midnight
// (1,573,039 to 0, the low bits 175 to 0) inside the wait change nothing.
TEST(WaitTicks, LastsMoreThanNMinusOneAndAtMostNTickPeriods)
{
    constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
    const struct {
        const char* where;
        uint32_t ticks;
    } starts[] = {{"mid-hour", 1000},
                  {"5 ticks before the 16-bit wrap", 0xFFFB},
                  {"1 tick before the 16-bit wrap", 0x9FFFF},
                  {"5 ticks before midnight", TICKS_PER_DAY - 5},
                  {"1 tick before midnight", TICKS_PER_DAY - 1}};
    for (const auto& s : starts) {
        for (const uint16_t n : {1, 2, 15, 45}) {
            for (const uint64_t offset : {uint64_t{0}, TICK_CLOCKS / 3, TICK_CLOCKS - 200}) {
                const uint64_t start = start_at(s.ticks, offset);
                wait_ticks(n);
                const uint64_t waited = host::machine().clock - start;
                const std::string what = std::string(s.where) + ", " + std::to_string(n) +
                                         " ticks from " + std::to_string(offset);
                EXPECT_GT(waited, (n - 1) * TICK_CLOCKS) << what;
                EXPECT_LE(waited, n * TICK_CLOCKS + READ_SLACK_CLOCKS) << what;
                EXPECT_EQ(host::bios_ticks(), (s.ticks + n) % TICKS_PER_DAY) << what;
            }
        }
    }
}

}  // namespace
