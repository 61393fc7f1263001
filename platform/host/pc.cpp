// platform/pc.h on the virtual PC. First cut: every access is traced and costs time;
// the devices behind the ports come with their own files.
#include "platform/pc.h"

#include "platform/host/machine.h"

namespace host {
[[noreturn]] void end_program(uint8_t code);
}

namespace {

// An ISA I/O cycle takes about 1 us.
constexpr uint64_t PORT_ACCESS_CLOCKS = 14;

void record(host::Event event, uint16_t port, uint16_t value)
{
    host::Machine& m = host::machine();
    m.clock += PORT_ACCESS_CLOCKS;
    m.trace.push_back({m.clock, event, port, value});
}

uint32_t linear(uint16_t segment, uint16_t offset)
{
    return (uint32_t{segment} << 4) + offset;
}

}  // namespace

uint8_t port_in8(uint16_t port)
{
    host::Machine& m = host::machine();
    uint8_t value = 0xFF;
    host::opl2_port_read(m, m.clock + PORT_ACCESS_CLOCKS, port, value);
    record(host::Event::PortIn8, port, value);
    return value;
}

void port_out8(uint16_t port, uint8_t value)
{
    record(host::Event::PortOut8, port, value);
    host::opl2_port_write(host::machine(), host::machine().clock, port, value);
}

uint16_t port_in16(uint16_t port)
{
    record(host::Event::PortIn16, port, 0xFFFF);
    return 0xFFFF;
}

void port_out16(uint16_t port, uint16_t value)
{
    record(host::Event::PortOut16, port, value);
}

void interrupts_disable()
{
    host::machine().interrupts_enabled = false;
}
void interrupts_enable()
{
    host::machine().interrupts_enabled = true;
}

uint8_t far_read8(uint16_t segment, uint16_t offset)
{
    return host::machine().memory[linear(segment, offset) & 0xFFFFF];
}

uint16_t far_read16(uint16_t segment, uint16_t offset)
{
    return static_cast<uint16_t>(far_read8(segment, offset) |
                                 far_read8(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void far_write16(uint16_t segment, uint16_t offset, uint16_t value)
{
    std::vector<uint8_t>& memory = host::machine().memory;
    memory[linear(segment, offset) & 0xFFFFF] = static_cast<uint8_t>(value);
    memory[linear(segment, static_cast<uint16_t>(offset + 1)) & 0xFFFFF] =
        static_cast<uint8_t>(value >> 8);
}

BiosTicks bios_read_ticks()
{
    record(host::Event::Interrupt, 0x1A, 0x0000);
    // One BIOS tick every 65,536 timer counts of 12 master clocks.
    const uint64_t ticks = host::machine().clock / (12 * 65536);
    return {static_cast<uint16_t>(ticks >> 16), static_cast<uint16_t>(ticks), 0};
}

void dac_read_all(Palette& destination)
{
    port_out8(0x3C7, 0);
    for (uint8_t& c : destination.rgb) {
        c = port_in8(0x3C9);
    }
}

void dac_write_all(const Palette& source)
{
    port_out8(0x3C8, 0);
    for (uint8_t c : source.rgb) {
        port_out8(0x3C9, c);
    }
}

void hide_text_cursor()
{
    port_out16(0x3D4, 0x100A);
}

void load_text_font(const uint8_t*, uint16_t, uint16_t, uint8_t, uint8_t)
{
    record(host::Event::Interrupt, 0x10, 0x1100);
}

void set_cursor_position(uint8_t, uint8_t)
{
    record(host::Event::Interrupt, 0x10, 0x0200);
}
void set_graphics_mode(uint16_t)
{
    record(host::Event::Interrupt, 0x10, 0x4F02);
}
void set_window_position(uint16_t)
{
    record(host::Event::Interrupt, 0x10, 0x4F05);
}
void set_text_mode(uint8_t mode)
{
    record(host::Event::Interrupt, 0x10, mode);
}

void video_store(uint16_t, uint8_t)
{
    host::machine().clock += 1;
}

void dos_put_char(uint8_t c)
{
    record(host::Event::Interrupt, 0x21, static_cast<uint16_t>(0x0200 | c));
}
void dos_put_string(const char*)
{
    record(host::Event::Interrupt, 0x21, 0x0900);
}

void dos_exit(uint8_t code)
{
    record(host::Event::Interrupt, 0x21, static_cast<uint16_t>(0x4C00 | code));
    host::end_program(code);
}

uint16_t picture_stream_segment()
{
    return 0x2000;
}

FarPointer timer_entry_address()
{
    return {0x0000, 0xF100};
}
