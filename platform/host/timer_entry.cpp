// The platform's IRQ0 entry on the host: native code at a far address of the program's code
// segment. It calls timer_isr with interrupts disabled (as IRQ0 left them) and either goes on
// into the handler at old_timer_vector as if IRQ0 had invoked it, or returns from the
// interrupt. Kept apart so that programs that never hook IRQ0 need no timer_isr.
#include "platform/host/machine.h"
#include "platform/pc.h"

namespace {

constexpr FarPointer TIMER_ENTRY = {0x0120, 0x1000};

void timer_entry()
{
    host::spend_cycles(host::machine(), host::TIMER_ENTRY_CYCLES);
    if (timer_isr()) {
        host::call_far(old_timer_vector);
    }
}

}  // namespace

FarPointer timer_entry_address()
{
    host::register_far_handler(TIMER_ENTRY, timer_entry);
    return TIMER_ENTRY;
}
