#include "platform/tick_delay.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/machine.h"

namespace {

// Clocks of one BIOS tick: 65,536 counts of the timer chip, 12 master clocks each.
constexpr uint64_t TICK_CLOCKS = 12 * 65536;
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

TEST(WaitTicks, ATargetThatWrapsReturnsAtOnce)
{
    start_at(65530, TICK_CLOCKS / 2);
    wait_ticks(10);
    EXPECT_EQ(tick_reads(), 2u);
    EXPECT_EQ(host::bios_ticks(), 65530u);
}

TEST(WaitTicks, AWaitAcrossMidnightLastsNPlus176Ticks)
{
    const uint32_t before_midnight = 0x1800B0 - 5;  // low 16 bits: 171
    const uint64_t start = start_at(before_midnight, TICK_CLOCKS / 2);
    wait_ticks(10);
    const uint64_t waited = host::machine().clock - start;
    EXPECT_GT(waited, (10 + 176 - 1) * TICK_CLOCKS);
    EXPECT_LE(waited, (10 + 176) * TICK_CLOCKS + READ_SLACK_CLOCKS);
    EXPECT_EQ(host::bios_ticks(), 10u + 171u);
}

TEST(WaitTicks, LastsMoreThanNMinusOneAndAtMostNTickPeriods)
{
    for (const uint16_t n : {1, 2, 15, 45}) {
        for (const uint64_t offset : {uint64_t{0}, TICK_CLOCKS / 3, TICK_CLOCKS - 200}) {
            const uint64_t start = start_at(1000, offset);
            wait_ticks(n);
            const uint64_t waited = host::machine().clock - start;
            EXPECT_GT(waited, (n - 1) * TICK_CLOCKS) << n << " from " << offset;
            EXPECT_LE(waited, n * TICK_CLOCKS + READ_SLACK_CLOCKS) << n << " from " << offset;
            EXPECT_EQ(host::bios_ticks(), 1000u + n);
        }
    }
}

}  // namespace
