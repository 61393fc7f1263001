// platform/pc.h on the virtual PC. Each call first takes the interrupts that are due while
// the flag is set, then reaches its device at the current clock, is traced, and costs its
// time on the reference machine (machine.h), taking the interrupts that come due in it. A poll
// that sees the same as the call before it jumps to the next event.
#include "platform/pc.h"

#include "platform/host/devices.h"
#include "platform/host/machine.h"
#include "platform/pc_hardware.h"

namespace {

using host::Event;
using host::Machine;

enum PollKind : uint8_t { NO_POLL, STATUS_POLL, TICK_POLL };

Machine& enter()
{
    Machine& m = host::machine();
    host::take_interrupts(m);
    return m;
}

void record(Machine& m, Event event, uint16_t port, uint16_t value)
{
    if (m.trace_enabled) {
        m.trace.push_back({m.clock, event, port, value, m.interrupt_depth > 0});
    }
}

void finish(Machine& m, uint32_t cycles)
{
    host::spend_cycles(m, cycles);
    m.last_poll_kind = NO_POLL;
}

// A service runs DOSBox's own code: an interrupt that comes due in it waits for its end.
void finish_service(Machine& m, uint32_t cycles)
{
    host::spend_cycles(m, cycles, host::Interruptible::No);
    m.last_poll_kind = NO_POLL;
}

// Ends a poll: when it saw what the poll just before it saw, nothing would change before
// the next event, so the clock goes straight there. Unless an interrupt came in the poll's own
// time, or is due: its handler may have changed what the next poll sees.
void finish_poll(Machine& m, uint32_t cycles, uint8_t kind, uint32_t value,
                 host::Interruptible interruptible = host::Interruptible::Yes)
{
    const uint64_t taken = m.interrupts_taken;
    host::spend_cycles(m, cycles, interruptible);
    const bool repeat = m.last_poll_kind == kind && m.last_poll_value == value;
    m.last_poll_kind = kind;
    m.last_poll_value = value;
    const bool interrupt_due = m.interrupts_enabled && host::pic_next_irq(m.pic) >= 0;
    if (repeat && !interrupt_due && m.interrupts_taken == taken) {
        host::skip_to_next_event(m);
    }
}

void service(Machine& m, uint8_t vector, uint16_t ax)
{
    record(m, Event::Interrupt, vector, ax);
}

uint32_t linear(uint16_t segment, uint16_t offset)
{
    return ((uint32_t{segment} << 4) + offset) & 0xFFFFF;
}

}  // namespace

uint8_t port_in8(uint16_t port)
{
    Machine& m = enter();
    const uint8_t value = host::io_read8(m, port);
    record(m, Event::PortIn8, port, value);
    if (port == INPUT_STATUS_PORT) {
        finish_poll(m, host::PORT_READ_CYCLES, STATUS_POLL, value);
    } else {
        finish(m, host::PORT_READ_CYCLES);
    }
    return value;
}

void port_out8(uint16_t port, uint8_t value)
{
    Machine& m = enter();
    host::io_write8(m, port, value);
    record(m, Event::PortOut8, port, value);
    finish(m, host::PORT_WRITE_CYCLES);
}

void port_out16(uint16_t port, uint16_t value)
{
    Machine& m = enter();
    host::io_write8(m, port, static_cast<uint8_t>(value));
    host::io_write8(m, static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    record(m, Event::PortOut16, port, value);
    finish(m, host::PORT_WRITE_CYCLES);
}

void interrupts_disable()
{
    Machine& m = enter();
    m.interrupts_enabled = false;
}

// A request that is pending is taken at the next platform call, as after the instruction
// that follows STI.
void interrupts_enable()
{
    host::machine().interrupts_enabled = true;
}

uint8_t far_read8(uint16_t segment, uint16_t offset)
{
    Machine& m = enter();
    const uint8_t value = m.memory[linear(segment, offset)];
    finish(m, host::FAR_ACCESS_CYCLES);
    return value;
}

uint16_t far_read16(uint16_t segment, uint16_t offset)
{
    Machine& m = enter();
    const uint16_t value =
        static_cast<uint16_t>(m.memory[linear(segment, offset)] |
                              m.memory[linear(segment, static_cast<uint16_t>(offset + 1))] << 8);
    finish(m, host::FAR_ACCESS_CYCLES);
    return value;
}

void far_write16(uint16_t segment, uint16_t offset, uint16_t value)
{
    Machine& m = enter();
    m.memory[linear(segment, offset)] = static_cast<uint8_t>(value);
    m.memory[linear(segment, static_cast<uint16_t>(offset + 1))] = static_cast<uint8_t>(value >> 8);
    finish(m, host::FAR_ACCESS_CYCLES);
}

BiosTicks bios_read_ticks()
{
    Machine& m = enter();
    service(m, 0x1A, 0x0000);
    const BiosTicks ticks = host::bios_time_of_day(m);
    finish_poll(m, host::TICK_READ_CYCLES, TICK_POLL,
                uint32_t{ticks.high} << 16 ^ ticks.low ^ uint32_t{ticks.midnight} << 31,
                host::Interruptible::No);
    return ticks;
}

void load_text_font(const uint8_t* glyphs, uint16_t count, uint16_t first_code, uint8_t block,
                    uint8_t bytes_per_glyph)
{
    Machine& m = enter();
    service(m, 0x10, 0x1100);
    host::text_load_font(m, glyphs, count, first_code, block, bytes_per_glyph);
    finish_service(m, host::FONT_LOAD_CYCLES);
}

void set_cursor_position(uint8_t row, uint8_t column)
{
    Machine& m = enter();
    service(m, 0x10, 0x0200);
    host::text_set_cursor(m, row, column);
    finish_service(m, host::CURSOR_MOVE_CYCLES);
}

void set_graphics_mode(uint16_t mode)
{
    Machine& m = enter();
    service(m, 0x10, 0x4F02);
    host::vesa_set_mode(m, mode);
    finish_service(m, host::GRAPHICS_MODE_CYCLES);
}

void set_window_position(uint16_t position)
{
    Machine& m = enter();
    service(m, 0x10, 0x4F05);
    host::vesa_set_window(m, 0, position);
    record(m, Event::VideoWindow, 0, m.vga.window_position);
    finish_service(m, host::WINDOW_MOVE_CYCLES);
}

void set_text_mode(uint8_t mode)
{
    Machine& m = enter();
    service(m, 0x10, mode);
    if (mode == 3) {
        host::set_mode_3(m);
    }
    finish_service(m, host::TEXT_MODE_CYCLES);
}

void video_store(uint16_t offset, uint8_t value)
{
    Machine& m = enter();
    host::vesa_store(m, offset, value);
    record(m, Event::VideoStore, offset, value);
    finish(m, host::VIDEO_STORE_CYCLES);
}

void dos_put_char(uint8_t c)
{
    Machine& m = enter();
    service(m, 0x21, static_cast<uint16_t>(0x0200 | c));
    host::console_output(m, c);
    finish_service(m, host::CHARACTER_OUTPUT_CYCLES);
}

void dos_put_string(const char* text)
{
    Machine& m = enter();
    service(m, 0x21, 0x0900);
    uint32_t characters = 0;
    for (const char* c = text; *c != '$'; ++c, ++characters) {
        host::console_output(m, static_cast<uint8_t>(*c));
    }
    finish_service(m, characters * host::STRING_CHARACTER_CYCLES);
}

void dos_exit(uint8_t code)
{
    Machine& m = enter();
    service(m, 0x21, static_cast<uint16_t>(0x4C00 | code));
    finish_service(m, host::EXIT_CYCLES);
    host::end_program(code);
}

uint16_t far_segment(const uint8_t* block)
{
    return host::far_block_segment(host::machine(), block);
}
