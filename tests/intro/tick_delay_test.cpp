#include "intro/tick_delay.h"

#include <gtest/gtest.h>

#include "platform/host/machine.h"

namespace {

// Clocks of one BIOS tick: 65,536 counts of the timer chip, 12 master clocks each.
constexpr uint64_t TICK_CLOCKS = 12 * 65536;

TEST(WaitTicks, ZeroReturnsAfterTheFirstRead)
{
    host::reset_machine();
    const uint64_t start = host::machine().clock;
    wait_ticks(0);
    EXPECT_LT(host::machine().clock - start, TICK_CLOCKS);
}

TEST(WaitTicks, LastsAtMostNTicks)
{
    host::reset_machine();
    const uint64_t start = host::machine().clock;
    wait_ticks(45);
    const uint64_t waited = host::machine().clock - start;
    EXPECT_GT(waited, 44 * TICK_CLOCKS);
    EXPECT_LE(waited, 45 * TICK_CLOCKS + 1000);  // plus the read that sees it
}

}  // namespace
