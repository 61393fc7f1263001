// The BIOS of the virtual PC: power-on state, the IRQ0 and IRQ1 handlers, INT 1Ah.
//
//   0040:001A  keyboard buffer head     offsets from 0040:0000 into the buffer
//   0040:001C  keyboard buffer tail
//   0040:001E  keyboard buffer, 16 words (ASCII low, scan code high) up to 0040:003D
//   0040:006C  tick count, 32 bits: IRQ0 edges since midnight; at 0x1800B0 back to 0
//   0040:0070  midnight flag: set at the rollover, cleared by INT 1Ah AH=00h
//
//   INT 08h at F000:FEA5  the tick, the midnight rollover, EOI
//   INT 09h at F000:E987  reads port 0x60, files make codes in the buffer, EOI
//   INT 1Ah AH=00h        CX:DX = tick count, AL = midnight flag (then cleared)
#include "platform/host/devices.h"
#include "platform/pc_hardware.h"

namespace host {
namespace {

constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
constexpr uint32_t TICK_COUNT = 0x46C;
constexpr uint32_t MIDNIGHT_FLAG = 0x470;
constexpr uint32_t BUFFER_HEAD = 0x41A;
constexpr uint32_t BUFFER_TAIL = 0x41C;
constexpr uint16_t BUFFER_START = 0x1E;
constexpr uint16_t BUFFER_END = 0x3E;

// ASCII of the set 1 make codes 0x00-0x39 on a US layout; 0 where a key has none.
constexpr char ASCII_OF_SCAN[] =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";

void timer_handler()
{
    Machine& m = machine();
    uint32_t ticks = bios_ticks() + 1;
    if (ticks >= TICKS_PER_DAY) {
        ticks = 0;
        m.memory[MIDNIGHT_FLAG] = 1;
    }
    set_bios_ticks(ticks);
    port_out8(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
}

void keyboard_handler()
{
    Machine& m = machine();
    const uint8_t scan = port_in8(KEYBOARD_DATA_PORT);
    if (!(scan & SCAN_BREAK)) {
        const uint16_t tail = read16(m, BUFFER_TAIL);
        const uint16_t next = tail + 2 == BUFFER_END ? BUFFER_START : tail + 2;
        if (next != read16(m, BUFFER_HEAD)) {  // full: the key is dropped (the PC beeps)
            const uint8_t ascii = scan < sizeof ASCII_OF_SCAN - 1 ? ASCII_OF_SCAN[scan] : 0;
            write16(m, 0x400 + tail, static_cast<uint16_t>(scan << 8 | ascii));
            write16(m, BUFFER_TAIL, next);
        }
    }
    port_out8(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
}

void set_vector(Machine& m, uint8_t vector, FarPointer at)
{
    write16(m, vector * 4u, at.offset);
    write16(m, vector * 4u + 2, at.segment);
}

}  // namespace

void bios_power_on(Machine& m)
{
    set_vector(m, IRQ0_VECTOR, BIOS_TIMER_HANDLER);
    set_vector(m, IRQ1_VECTOR, BIOS_KEYBOARD_HANDLER);
    m.far_handlers[uint32_t{BIOS_TIMER_HANDLER.segment} << 16 | BIOS_TIMER_HANDLER.offset] =
        timer_handler;
    m.far_handlers[uint32_t{BIOS_KEYBOARD_HANDLER.segment} << 16 | BIOS_KEYBOARD_HANDLER.offset] =
        keyboard_handler;
    write16(m, BUFFER_HEAD, BUFFER_START);
    write16(m, BUFFER_TAIL, BUFFER_START);
    write16(m, 0x480, BUFFER_START);
    write16(m, 0x482, BUFFER_END);
    pit_power_on(m);
    set_mode_3(m);
    show_dos_prompt(m);
}

BiosTicks bios_time_of_day(Machine& m)
{
    const uint32_t ticks = read16(m, TICK_COUNT) | uint32_t{read16(m, TICK_COUNT + 2)} << 16;
    const uint8_t midnight = m.memory[MIDNIGHT_FLAG];
    m.memory[MIDNIGHT_FLAG] = 0;
    return {static_cast<uint16_t>(ticks >> 16), static_cast<uint16_t>(ticks), midnight};
}

std::vector<uint16_t> keyboard_buffer()
{
    const Machine& m = machine();
    std::vector<uint16_t> words;
    uint16_t at = read16(m, BUFFER_HEAD);
    for (int slot = 0; slot < 16 && at != read16(m, BUFFER_TAIL); ++slot) {
        words.push_back(read16(m, 0x400 + at));
        at = at + 2 == BUFFER_END ? BUFFER_START : at + 2;
    }
    return words;
}

}  // namespace host
