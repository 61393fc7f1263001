/*
 * Drives the player from the timer interrupt. Installing saves the old vector 8 handler, hooks
 * timer_isr and sets the rate; each interrupt then plays one tick and adds the divisor to a 16-bit
 * accumulator, whose carry decides whether the old handler runs too. Removing undoes the hook and
 * the rate.
 */
#include "music/music_timer.h"

#include "music/line_sequencing.h"

FarPointer old_timer_vector;
uint16_t chain_step;
uint16_t chain_accumulator;

namespace {

// Vector 8 (IRQ0) in the real-mode vector table: offset word at 0:0x20, segment at 0:0x22.
constexpr uint16_t VECTOR_SEGMENT = 0x0000;
constexpr uint16_t VECTOR_8_OFFSET = IRQ0_VECTOR * 4;

void program_divisor(uint16_t divisor)
{
    port_out8(PIT_CONTROL_PORT, PIT_CHANNEL_0_SQUARE_WAVE);
    port_out8(PIT_CHANNEL_0_PORT, static_cast<uint8_t>(divisor));
    port_out8(PIT_CHANNEL_0_PORT, static_cast<uint8_t>(divisor >> 8));
}

void write_vector_8(FarPointer handler)
{
    // An interrupt between these two writes would jump through a mixed address, so both callers
    // disable interrupts first.
    far_write16(VECTOR_SEGMENT, VECTOR_8_OFFSET, handler.offset);
    far_write16(VECTOR_SEGMENT, VECTOR_8_OFFSET + 2, handler.segment);
}

}  // namespace

void timer_install()
{
    interrupts_disable();
    old_timer_vector.offset = far_read16(VECTOR_SEGMENT, VECTOR_8_OFFSET);
    old_timer_vector.segment = far_read16(VECTOR_SEGMENT, VECTOR_8_OFFSET + 2);
    write_vector_8(timer_entry(timer_isr, old_timer_vector));
    timer_set_rate(MUSIC_TICK_HZ);
    interrupts_enable();
}

void timer_remove()
{
    interrupts_disable();
    write_vector_8(old_timer_vector);
    timer_reset_rate();
    interrupts_enable();
}

void timer_set_rate(uint16_t rate_hz)
{
    const uint16_t divisor = static_cast<uint16_t>(pit_divisor(rate_hz));  // 50 Hz: 23,863
    program_divisor(divisor);
    chain_step = divisor;
    chain_accumulator = 0;
}

void timer_reset_rate()
{
    program_divisor(0);
}

bool timer_isr()
{
    player_tick();
    const uint16_t before = chain_accumulator;
    // With step 23,863 the sum goes 23,863, 47,726, then 71,589, which wraps to 6,053: the third
    // tick chains.
    chain_accumulator = static_cast<uint16_t>(chain_accumulator + chain_step);
    // On average once every 65,536 / chain_step ticks: the old handler's own rate.
    if (chain_accumulator < before) {
        // The end-of-interrupt is left to the old handler.
        return true;
    }
    port_out8(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
    return false;
}
