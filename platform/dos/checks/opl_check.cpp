// OPLCHK.EXE: a known series of OPL2 writes for the DOSBox capture tests. It sets up a
// tone, waits for Esc at the keyboard port, then on BIOS tick edges: key-on; after 5 ticks an
// unchanged and a changed frequency write and a timer-register write; after 5 more, key-off.
// Exits with 0, or 3 when no Esc came within about 20 s. The expected chip log is in
// tests/e2e/captures_check.py.
#include "platform/pc.h"

namespace {

constexpr uint16_t OPL_ADDRESS = 0x388;
constexpr uint16_t OPL_DATA = 0x389;
constexpr uint16_t KEYBOARD_DATA = 0x60;
constexpr uint8_t ESC_PRESSED = 0x01;
constexpr uint16_t ESC_WAIT_TICKS = 364;

// The chip needs 3.3 us after an address write and 23 us after a data write; a read of the
// status port takes about 1 us on the ISA bus.
void opl_write(uint8_t reg, uint8_t value)
{
    port_out8(OPL_ADDRESS, reg);
    for (uint8_t i = 0; i < 6; ++i) {
        port_in8(OPL_ADDRESS);
    }
    port_out8(OPL_DATA, value);
    for (uint8_t i = 0; i < 35; ++i) {
        port_in8(OPL_ADDRESS);
    }
}

void wait_tick_edges(uint16_t n)
{
    uint16_t last = bios_read_ticks().low;
    while (n != 0) {
        const uint16_t now = bios_read_ticks().low;
        if (now != last) {
            last = now;
            --n;
        }
    }
}

constexpr uint8_t SETUP[][2] = {
    {0x01, 0x20}, {0x08, 0x00}, {0xBD, 0x00}, {0x20, 0x01}, {0x23, 0x01},
    {0x40, 0x10}, {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0}, {0x80, 0x77},
    {0x83, 0x77}, {0xA0, 0x98}, {0xC0, 0x01}, {0xB0, 0x11},
};

}  // namespace

void intro_main()
{
    for (const auto& write : SETUP) {
        opl_write(write[0], write[1]);
    }
    const uint16_t start = bios_read_ticks().low;
    while (port_in8(KEYBOARD_DATA) != ESC_PRESSED) {
        if (static_cast<uint16_t>(bios_read_ticks().low - start) > ESC_WAIT_TICKS) {
            dos_exit(3);
        }
    }
    wait_tick_edges(1);
    opl_write(0xB0, 0x31);
    wait_tick_edges(5);
    opl_write(0xA0, 0x98);
    opl_write(0xA0, 0x80);
    opl_write(0x04, 0x80);
    wait_tick_edges(5);
    opl_write(0xB0, 0x11);
    dos_exit(0);
}
