#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/host/machine.h"
#include "platform/pc.h"

namespace {

constexpr uint64_t TICK_CLOCKS = BIOS_TICK_CLOCKS;

TEST(BiosTick, KeepsTheRateOfTheTimerChip)
{
    host::reset_machine();
    const uint64_t seconds = 100;
    host::idle_until(seconds * MASTER_CLOCK_HZ);
    // 1,193,180 / 65,536 ticks a second, from the timer chip's 1/12 of the master clock.
    EXPECT_EQ(host::bios_ticks(), seconds * MASTER_CLOCK_HZ / TICK_CLOCKS);
    EXPECT_NEAR(host::bios_ticks() / double(seconds), 1193180.0 / 65536.0, 0.01);
}

TEST(BiosTick, RollsOverAtMidnightAndTheReadClearsTheFlag)
{
    host::reset_machine();
    host::set_bios_ticks(0x1800AF);
    EXPECT_EQ(bios_read_ticks().midnight, 0);
    host::idle_until(host::machine().clock + TICK_CLOCKS);
    EXPECT_EQ(host::bios_ticks(), 0u);
    const BiosTicks first = bios_read_ticks();
    EXPECT_EQ(first.midnight, 1);
    EXPECT_EQ(first.high, 0);
    EXPECT_EQ(first.low, 0);
    EXPECT_EQ(bios_read_ticks().midnight, 0);
}

TEST(BiosTick, TheReadReturnsTheCountInCxDx)
{
    host::reset_machine();
    host::set_bios_ticks(0x00123456);
    const BiosTicks ticks = bios_read_ticks();
    EXPECT_EQ(ticks.high, 0x0012);
    EXPECT_EQ(ticks.low, 0x3456);
}

TEST(TimerChip, ADivisorSetsTheIrq0Rate)
{
    struct Case {
        uint16_t divisor;
        uint64_t period_clocks;
    };
    for (const Case c : {Case{23863, 23863 * 12}, Case{0, 65536 * 12}, Case{1000, 12000}}) {
        host::reset_machine();
        host::Machine& m = host::machine();
        std::vector<uint64_t> calls;
        host::register_far_handler({0x0000, 0x3000}, [&] {
            calls.push_back(host::machine().clock);
            port_out8(0x20, 0x20);
        });
        interrupts_disable();
        far_write16(0, 0x20, 0x0000);
        far_write16(0, 0x22, 0x3000);
        port_out8(0x43, 0x36);
        port_out8(0x40, static_cast<uint8_t>(c.divisor));
        port_out8(0x40, static_cast<uint8_t>(c.divisor >> 8));
        const uint64_t loaded = m.trace.back().clock;  // the high byte's write
        interrupts_enable();
        host::idle_until(loaded + 5 * c.period_clocks + 1);
        ASSERT_EQ(calls.size(), 5u) << c.divisor;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i], loaded + (i + 1) * c.period_clocks) << c.divisor;
        }
    }
}

// In mode 3 the output is high for the first half of the period and low for the second; a
// control word sets it high at once, which is an edge, and an IRQ0, when it was low.
TEST(TimerChip, AControlWordWrittenWhileTheOutputIsLowRaisesIrq0)
{
    for (const bool in_second_half : {false, true}) {
        host::reset_machine();
        int calls = 0;
        host::register_far_handler({0x0000, 0x3000}, [&] {
            ++calls;
            port_out8(0x20, 0x20);
        });
        far_write16(0, 0x20, 0x0000);
        far_write16(0, 0x22, 0x3000);
        host::idle_until(in_second_half ? TICK_CLOCKS * 3 / 4 : TICK_CLOCKS / 4);
        interrupts_disable();
        port_out8(0x43, 0x36);
        port_out8(0x40, 0);
        port_out8(0x40, 0);
        interrupts_enable();
        port_in8(0x60);  // the interrupt is taken at the next call
        EXPECT_EQ(calls, in_second_half ? 1 : 0) << in_second_half;
    }
}

// A handler that never sends EOI: the controller holds IRQ0 back from then on.
TEST(InterruptController, HoldsIrq0BackWhileInServiceUntilTheEoi)
{
    host::reset_machine();
    int calls = 0;
    host::register_far_handler({0x0000, 0x3000}, [&] { ++calls; });
    far_write16(0, 0x20, 0x0000);
    far_write16(0, 0x22, 0x3000);
    host::idle_until(10 * TICK_CLOCKS);
    EXPECT_EQ(calls, 1);
    port_out8(0x20, 0x20);  // the edges meanwhile collapsed into one request
    host::idle_until(10 * TICK_CLOCKS + 1);
    EXPECT_EQ(calls, 2);
}

TEST(InterruptController, HoldsIrq0BackWhileInterruptsAreDisabled)
{
    host::reset_machine();
    interrupts_disable();
    host::idle_until(3 * TICK_CLOCKS);
    EXPECT_EQ(host::bios_ticks(), 0u);
    interrupts_enable();
    port_in8(0x3DA);  // taken at the next platform call
    EXPECT_EQ(host::bios_ticks(), 1u);
}

// A poll that sees nothing new jumps to the next event; when its own access ran over an IRQ0
// edge, the interrupt comes first, at the next call, and not after the jump.
TEST(InterruptController, AnEdgeInsideARepeatedPollIsTakenBeforeTheJump)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    std::vector<uint64_t> calls;
    host::register_far_handler({0x0000, 0x3000}, [&] {
        calls.push_back(host::machine().clock);
        port_out8(0x20, 0x20);
    });
    far_write16(0, 0x20, 0x0000);
    far_write16(0, 0x22, 0x3000);
    const uint64_t edge = m.pit.next_edge_clock;
    const uint64_t read_clocks = host::PORT_READ_CYCLES * MASTER_CLOCK_HZ / host::CPU_HZ;
    host::idle_until(edge - read_clocks - 6);
    port_in8(0x3DA);
    port_in8(0x3DA);  // the same status, and its access runs over the edge
    port_in8(0x3DA);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_LT(calls[0] - edge, 3 * read_clocks);
}

TEST(Trace, StampsEachAccessWithItsClock)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    m.trace.clear();
    const uint64_t start = m.clock;
    port_out8(0x43, 0x36);
    bios_read_ticks();
    ASSERT_EQ(m.trace.size(), 2u);
    EXPECT_EQ(m.trace[0].clock, start);
    EXPECT_EQ(m.trace[0].event, host::Event::PortOut8);
    EXPECT_EQ(m.trace[1].clock, start + host::PORT_WRITE_CYCLES * MASTER_CLOCK_HZ / host::CPU_HZ);
    EXPECT_EQ(m.trace[1].event, host::Event::Interrupt);
    EXPECT_EQ(m.trace[1].port, 0x1A);
    m.trace_enabled = false;
    port_out8(0x43, 0x36);
    EXPECT_EQ(m.trace.size(), 2u);
}

}  // namespace

namespace {

// Paced by the wall clock, a jump ahead waits for the wall clock: never sooner than it.
TEST(Pace, WallClockJumpsWaitForTheWallClock)
{
    host::reset_machine();
    host::machine().pace = host::Pace::WallClock;
    const auto start = std::chrono::steady_clock::now();
    host::idle_until(MASTER_CLOCK_HZ / 5);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
    EXPECT_EQ(host::machine().clock, MASTER_CLOCK_HZ / 5);
}

// A front end that must not block gets the jump instead of the host's sleep.
TEST(Pace, AWallClockWaitHookTakesThePlaceOfTheSleep)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    m.pace = host::Pace::WallClock;
    std::vector<uint64_t> targets;
    m.wall_clock_wait = [&](host::Machine&, uint64_t target) { targets.push_back(target); };
    host::idle_until(MASTER_CLOCK_HZ);
    EXPECT_FALSE(m.wall_clock_started);  // the host's own sleep never ran
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.back(), MASTER_CLOCK_HZ);
    EXPECT_TRUE(std::is_sorted(targets.begin(), targets.end()));
}

}  // namespace
