// Timer chip 8253/8254, channel 0: IRQ0.
//
//   0x43  control word (write)    cc-- ----  channel (0 only here; 3 read-back, ignored)
//                                 --aa ----  access: 00 latch, 01 low, 10 high, 11 low then high
//                                 ---- mmm-  mode (2 rate generator, 3 square wave: IRQ0 at
//                                            every period either way, on OUT's rising edge)
//                                 ---- ---b  BCD (not supported: binary)
//   0x40  channel 0 count         write: the divisor, 0 meaning 65,536; read: the count now
//
// The chip counts at MASTER_CLOCK_HZ / 12 (1,193,182 Hz). OUT is high for the first half of a
// period in mode 3 (the larger half of an odd count) and for all but its last count in mode 2,
// and rises at each period's end. Writing a control word sets OUT high at once: written while
// OUT was low, that is a rising edge too, and the interrupt controller takes it as an IRQ0
// (as DOSBox does). It then stops the channel's edges until its new count has been written;
// the count takes effect from that write.
#include <limits>

#include "platform/host/devices.h"
#include "platform/pc_hardware.h"

namespace host {
namespace {

constexpr uint64_t STOPPED = std::numeric_limits<uint64_t>::max();

void load_count(Machine& m, uint16_t count)
{
    m.pit.divisor = count == 0 ? 65536u : count;
    m.pit.next_edge_clock = m.clock + pit_period_clocks(m.pit);
    schedule_next_event(m);
}

bool output_high(const Machine& m)
{
    const Pit& pit = m.pit;
    if (pit.next_edge_clock == STOPPED) {
        return true;
    }
    const uint64_t into = pit_period_clocks(pit) - (pit.next_edge_clock - m.clock);
    const uint64_t high_counts = pit.mode == 3 ? (pit.divisor + 1) / 2 : pit.divisor - 1;
    return into < high_counts * PIT_CLOCK_DIVIDER;
}

uint16_t current_count(const Machine& m)
{
    if (m.pit.next_edge_clock == STOPPED) {
        return 0;
    }
    return static_cast<uint16_t>((m.pit.next_edge_clock - m.clock) / PIT_CLOCK_DIVIDER);
}

}  // namespace

uint64_t pit_period_clocks(const Pit& pit)
{
    return uint64_t{pit.divisor} * PIT_CLOCK_DIVIDER;
}

void pit_power_on(Machine& m)
{
    // The BIOS left channel 0 in mode 3 with divisor 65,536: 18.2 IRQ0 edges a second.
    m.pit = Pit{};
    m.pit.next_edge_clock = pit_period_clocks(m.pit);
}

uint8_t pit_read(Machine& m, uint16_t port)
{
    if (port != PIT_CHANNEL_0_PORT) {
        return 0xFF;
    }
    const uint16_t count = current_count(m);
    Pit& pit = m.pit;
    if (pit.access == 2 || (pit.access == 3 && pit.read_high_next)) {
        pit.read_high_next = false;
        return static_cast<uint8_t>(count >> 8);
    }
    pit.read_high_next = pit.access == 3;
    return static_cast<uint8_t>(count);
}

void pit_write(Machine& m, uint16_t port, uint8_t value)
{
    Pit& pit = m.pit;
    if (port == PIT_CONTROL_PORT) {
        if ((value >> 6) != 0) {
            return;  // channels 1, 2 and read-back are not modelled
        }
        const uint8_t access = (value >> 4) & 3;
        if (access == 0) {
            return;  // latch: reads show the live count
        }
        const uint8_t mode = (value >> 1) & 7;
        if (!output_high(m) && (mode == 2 || mode == 3)) {
            pic_raise(m, 0);
        }
        pit.access = access;
        pit.mode = mode;
        pit.high_byte_next = access == 2;
        pit.read_high_next = false;
        pit.next_edge_clock = STOPPED;
        schedule_next_event(m);
        return;
    }
    if (port != PIT_CHANNEL_0_PORT) {
        return;
    }
    switch (pit.access) {
        case 1:
            load_count(m, value);
            break;
        case 2:
            load_count(m, static_cast<uint16_t>(value << 8));
            break;
        default:
            if (!pit.high_byte_next) {
                pit.low_byte = value;
                pit.high_byte_next = true;
            } else {
                pit.high_byte_next = false;
                load_count(m, static_cast<uint16_t>(pit.low_byte | value << 8));
            }
            break;
    }
}

}  // namespace host
