// OPLCHK.EXE: a known series of OPL2 writes for the DOSBox capture tests. It sets up a
// tone, waits for Esc at the keyboard port, then on BIOS tick edges: key-on; after 5 ticks an
// unchanged and a changed frequency write and a timer-register write; after 5 more, key-off.
// Exits with 0, or 3 when no Esc came within about 20 s. The writes go through the player's
// own opl_write. The expected chip log is in tests/e2e/captures_check.py.
#include "music/opl2_access.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"

namespace {

constexpr uint16_t ESC_WAIT_TICKS = 364;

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

extern "C" void opl_check_main()
{
    for (const auto& write : SETUP) {
        opl_write(write[0], write[1]);
    }
    const uint16_t start = bios_read_ticks().low;
    while (port_in8(KEYBOARD_DATA_PORT) != SCAN_ESC) {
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
