// Interrupt controller 8259A, the master: IRQ0 timer, IRQ1 keyboard.
//
//   0x20  write 0x20      non-specific EOI: ends the highest-priority interrupt in service
//         write 0x60+n    specific EOI for IRQ n
//         read            IRR, the requests not yet taken
//   0x21  read/write      IMR, bit n masks IRQ n
//
// An IRQ is taken only while no interrupt of the same or higher priority (lower number) is in
// service; until then its request waits in IRR, and further edges of the same line are lost.
#include "platform/host/devices.h"
#include "platform/pc_hardware.h"

namespace host {

void pic_raise(Machine& m, int irq)
{
    m.pic.requested |= static_cast<uint8_t>(1u << irq);
}

int pic_next_irq(const Pic& pic)
{
    if (!(pic.requested & ~pic.mask)) {
        return -1;  // nothing to take, whatever is in service: the answer at most calls
    }
    for (int irq = 0; irq < 8; ++irq) {
        const uint8_t bit = static_cast<uint8_t>(1u << irq);
        if (pic.in_service & bit) {
            return -1;
        }
        if ((pic.requested & bit) && !(pic.mask & bit)) {
            return irq;
        }
    }
    return -1;
}

uint8_t pic_read(Machine& m, uint16_t port)
{
    return port == PIC_COMMAND_PORT ? m.pic.requested : m.pic.mask;
}

void pic_write(Machine& m, uint16_t port, uint8_t value)
{
    Pic& pic = m.pic;
    if (port == PIC_MASK_PORT) {
        pic.mask = value;
        return;
    }
    if (value == PIC_END_OF_INTERRUPT) {
        pic.in_service &= static_cast<uint8_t>(pic.in_service - 1);  // lowest set bit
    } else if ((value & 0xF8) == 0x60) {
        pic.in_service &= static_cast<uint8_t>(~(1u << (value & 7)));
    }
}

void take_interrupts(Machine& m)
{
    while (m.interrupts_enabled) {
        const int irq = pic_next_irq(m.pic);
        if (irq < 0) {
            return;
        }
        const uint8_t bit = static_cast<uint8_t>(1u << irq);
        m.pic.requested &= static_cast<uint8_t>(~bit);
        m.pic.in_service |= bit;
        const uint8_t vector = static_cast<uint8_t>(8 + irq);
        if (m.trace_enabled) {
            m.trace.push_back(
                {m.clock, Event::HardwareInterrupt, vector, static_cast<uint16_t>(irq), true});
        }
        // The handler runs with the flag clear, as after INTA, and IRET sets it again. What
        // the main flow was polling is unchanged by the handler's own accesses.
        const uint8_t poll_kind = m.last_poll_kind;
        const uint32_t poll_value = m.last_poll_value;
        // The handler's cycles count from the clock it is taken at, whatever part of a clock
        // the interrupted flow had spent: a tick's chip writes then fall at the same clocks
        // whether the main flow was busy or idle, and the OPL2 takes a write one clock later
        // in another slot.
        const uint64_t fraction = m.clock_fraction;
        m.clock_fraction = 0;
        m.interrupts_enabled = false;
        ++m.interrupt_depth;
        ++m.interrupts_taken;
        call_far(interrupt_vector(vector));
        --m.interrupt_depth;
        m.interrupts_enabled = true;
        m.last_poll_kind = poll_kind;
        m.last_poll_value = poll_value;
        m.clock_fraction = fraction;
    }
}

}  // namespace host
