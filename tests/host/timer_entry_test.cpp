/*
 * Drives the timer interrupt through an entry built by timer_entry and checks which handlers run
 * on a tick. install puts the entry in vector 8; on IRQ0 it calls counting_handler, whose result,
 * set through chain_next, decides whether the chained handler runs too. This state is shared by
 * the tests, and install clears only isr_calls, so each test sets chain_next itself before idling.
 */
#include <gtest/gtest.h>

#include "platform/host/machine.h"
#include "platform/pc.h"

namespace {

bool chain_next = false;
int isr_calls = 0;
bool isr_saw_interrupts_enabled = true;

constexpr FarPointer BIOS_TIMER = host::BIOS_TIMER_HANDLER;
constexpr FarPointer OTHER_HANDLER = {0x0040, 0x3000};

bool counting_handler()
{
    ++isr_calls;
    isr_saw_interrupts_enabled = host::machine().interrupts_enabled;
    // One handler has to send the EOI: the chained one when there is one, else this one.
    if (!chain_next) {
        port_out8(0x20, 0x20);
    }
    return chain_next;
}

// The entry in vector 8, calling counting_handler and chaining to chain.
void install(FarPointer chain = BIOS_TIMER)
{
    host::reset_machine();
    isr_calls = 0;
    const FarPointer entry = timer_entry(counting_handler, chain);
    far_write16(0, 0x20, entry.offset);
    far_write16(0, 0x22, entry.segment);
}

constexpr uint64_t TICK_CLOCKS = BIOS_TICK_CLOCKS;

TEST(TimerEntry, ChainsToTheBiosHandlerWhenTheIsrSaysSo)
{
    install();
    chain_next = true;
    host::idle_until(3 * TICK_CLOCKS);
    EXPECT_EQ(isr_calls, 3);
    EXPECT_FALSE(isr_saw_interrupts_enabled);
    EXPECT_EQ(host::bios_ticks(), 3u);
}

TEST(TimerEntry, ReturnsWithoutTheBiosWhenTheIsrAcknowledged)
{
    install();
    chain_next = false;
    host::idle_until(3 * TICK_CLOCKS);
    EXPECT_EQ(isr_calls, 3);
    EXPECT_EQ(host::bios_ticks(), 0u);
}

TEST(TimerEntry, ChainsToAHandlerThatIsNotTheBios)
{
    install(OTHER_HANDLER);
    int other_calls = 0;
    host::register_far_handler(OTHER_HANDLER, [&] {
        ++other_calls;
        port_out8(0x20, 0x20);
    });
    chain_next = true;
    host::idle_until(2 * TICK_CLOCKS);
    EXPECT_EQ(isr_calls, 2);
    EXPECT_EQ(other_calls, 2);
    EXPECT_EQ(host::bios_ticks(), 0u);
}

}  // namespace
