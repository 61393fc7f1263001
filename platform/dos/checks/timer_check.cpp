// TIMERCHK.EXE: the IRQ0 entry driven at 50 Hz with an empty tick and the chaining
// accumulator. Prints "calls C ticks T vector V rate R" and exits with 0 when the BIOS tick
// count kept 18.2 Hz (+-2 %) against the 50 Hz calls, vector 8 is back afterwards and the
// timer counts from 65,536 again; otherwise with 1 (tick rate), 2 (vector) or 3 (timer rate).
#include "platform/dos/checks/decimal.h"
#include "platform/dos/checks/timer_count.h"
#include "platform/pc.h"

FarPointer old_timer_vector;

namespace {

constexpr uint16_t PIT_CONTROL = 0x43;
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint8_t PIT_CHANNEL0_SQUARE_WAVE = 0x36;  // channel 0, low then high byte, mode 3
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint16_t DIVISOR_50HZ = 23863;  // 1,193,180 / 50
constexpr uint16_t VECTOR8 = 8 * 4;       // offset word; the segment word follows

constexpr uint16_t MEASURED_CALLS = 300;  // 6 s of the 50 Hz timer

volatile uint16_t calls;
uint16_t chain_accumulator;

void set_divisor(uint16_t divisor)
{
    port_out8(PIT_CONTROL, PIT_CHANNEL0_SQUARE_WAVE);
    port_out8(PIT_CHANNEL0, static_cast<uint8_t>(divisor));
    port_out8(PIT_CHANNEL0, static_cast<uint8_t>(divisor >> 8));
}

FarPointer read_vector8()
{
    return {far_read16(0, VECTOR8), far_read16(0, VECTOR8 + 2)};
}

void write_vector8(FarPointer handler)
{
    far_write16(0, VECTOR8, handler.offset);
    far_write16(0, VECTOR8 + 2, handler.segment);
}

void install()
{
    interrupts_disable();
    old_timer_vector = read_vector8();
    write_vector8(timer_entry_address());
    chain_accumulator = 0;
    set_divisor(DIVISOR_50HZ);
    interrupts_enable();
}

void remove()
{
    interrupts_disable();
    write_vector8(old_timer_vector);
    set_divisor(0);
    interrupts_enable();
}

// Waits inside BIOS calls most of the time, so that IRQ0 often arrives on the BIOS's side.
void wait_calls(uint16_t n)
{
    const uint16_t target = static_cast<uint16_t>(calls + n);
    while (calls != target) {
        bios_read_ticks();
    }
}

}  // namespace

bool timer_isr()
{
    calls = static_cast<uint16_t>(calls + 1);
    const uint16_t before = chain_accumulator;
    chain_accumulator = static_cast<uint16_t>(chain_accumulator + DIVISOR_50HZ);
    if (chain_accumulator < before) {
        return true;
    }
    port_out8(PIC_COMMAND, END_OF_INTERRUPT);
    return false;
}

void intro_main()
{
    const FarPointer original = read_vector8();
    install();
    wait_calls(1);
    const uint16_t first_tick = bios_read_ticks().low;
    wait_calls(MEASURED_CALLS);
    const uint16_t ticks = static_cast<uint16_t>(bios_read_ticks().low - first_tick);
    remove();

    const FarPointer restored = read_vector8();
    const bool vector_back =
        restored.offset == original.offset && restored.segment == original.segment;
    const uint16_t highest = highest_timer_count();

    put_text("calls ");
    put_decimal(MEASURED_CALLS);
    put_text(" ticks ");
    put_decimal(ticks);
    put_text(" vector ");
    put_text(vector_back ? "back" : "changed");
    put_text(" count ");
    put_decimal(highest);
    put_text("\r\n");

    // 18.2065 Hz / 50.0007 Hz = 23,863 / 65,536 ticks a call.
    const uint32_t expected_x1000 = uint32_t{MEASURED_CALLS} * 23863 / 65536 * 1000 +
                                    uint32_t{MEASURED_CALLS} * 23863 % 65536 * 1000 / 65536;
    const uint32_t measured_x1000 = uint32_t{ticks} * 1000;
    const uint32_t tolerance_x1000 = expected_x1000 / 50;
    if (measured_x1000 + tolerance_x1000 < expected_x1000 ||
        measured_x1000 > expected_x1000 + tolerance_x1000) {
        dos_exit(1);
    }
    if (!vector_back) {
        dos_exit(2);
    }
    if (highest <= DIVISOR_50HZ) {
        dos_exit(3);
    }
    dos_exit(0);
}
