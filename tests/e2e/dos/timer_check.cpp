// TIMERCHK.EXE: the music timer with no module started, so that each of its ticks is empty:
// timer_install, 50 Hz through the platform's IRQ0 entry and the chaining accumulator,
// timer_remove. Prints "calls C ticks T vector V count N" and exits with 0 when the BIOS tick
// count kept 18.2 Hz (+-2 %) against the 50 Hz calls, vector 8 is back afterwards and the
// timer counts from 65,536 again; otherwise with 1 (tick rate), 2 (vector) or 3 (timer rate).
#include "music/music_timer.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"
#include "tests/e2e/dos/decimal.h"
#include "tests/e2e/dos/timer_count.h"

namespace {

constexpr uint16_t VECTOR8 = IRQ0_VECTOR * 4;  // offset word; the segment word follows
constexpr uint16_t MEASURED_CALLS = 300;       // 6 s of the 50 Hz timer

volatile uint16_t calls;

// The music timer's own handler, counted.
bool counted_timer_isr()
{
    calls = static_cast<uint16_t>(calls + 1);
    return timer_isr();
}

FarPointer read_vector8()
{
    return {far_read16(0, VECTOR8), far_read16(0, VECTOR8 + 2)};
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

extern "C" void timer_check_main()
{
    const FarPointer original = read_vector8();
    timer_install();
    // The same entry, vector 8 already holds it: only the handler it calls is counted.
    interrupts_disable();
    timer_entry(counted_timer_isr, old_timer_vector);
    interrupts_enable();
    wait_calls(1);
    const uint16_t first_tick = bios_read_ticks().low;
    wait_calls(MEASURED_CALLS);
    const uint16_t ticks = static_cast<uint16_t>(bios_read_ticks().low - first_tick);
    timer_remove();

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
    const uint32_t divisor = pit_divisor(MUSIC_TICK_HZ);
    const uint32_t expected_x1000 = uint32_t{MEASURED_CALLS} * divisor / 65536 * 1000 +
                                    uint32_t{MEASURED_CALLS} * divisor % 65536 * 1000 / 65536;
    const uint32_t measured_x1000 = uint32_t{ticks} * 1000;
    const uint32_t tolerance_x1000 = expected_x1000 / 50;
    if (measured_x1000 + tolerance_x1000 < expected_x1000 ||
        measured_x1000 > expected_x1000 + tolerance_x1000) {
        dos_exit(1);
    }
    if (!vector_back) {
        dos_exit(2);
    }
    if (highest <= divisor) {
        dos_exit(3);
    }
    dos_exit(0);
}
