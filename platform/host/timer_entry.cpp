// The platform's IRQ0 entry on the host: native code at a far address of the program's code
// segment. It calls the handler it was given with interrupts disabled (as IRQ0 left them) and
// either goes on into the chain as if IRQ0 had invoked that handler, or returns from the
// interrupt. The entry costs what the show's takes on the reference machine besides its
// handler's port accesses (TIMER_ENTRY_CYCLES, machine.h).
#include "platform/host/machine.h"
#include "platform/pc.h"

namespace {

constexpr FarPointer TIMER_ENTRY = {0x0120, 0x1000};

}  // namespace

FarPointer timer_entry(TimerHandler handler, FarPointer chain)
{
    host::register_far_handler(TIMER_ENTRY, [handler, chain] {
        host::spend_cycles(host::machine(), host::TIMER_ENTRY_CYCLES);
        if (handler()) {
            host::call_far(chain);
        }
    });
    return TIMER_ENTRY;
}
