// EXITSTAT.EXE: what a program left behind, printed on one line for the DOSBox checks to
// compare before and after the show:
//   ticks TTTTTTTT vector SSSS:OOOO count C mode M columns N rows R keys [WWWW ...]
// the BIOS tick count as it starts (hexadecimal); vector 8 as found; the count that timer
// channel 0 shows right after it reloads (near 65,535 at the BIOS's divisor of 65,536, below
// 23,863 at the music's 50 Hz); the BIOS's video mode, columns and last row; the words waiting
// in the BIOS keyboard buffer, scan code high and character low, read in place without taking
// them. Exit code 0.
#include "platform/pc.h"
#include "platform/pc_hardware.h"
#include "tests/e2e/dos/decimal.h"

namespace {

constexpr uint16_t VECTOR8 = IRQ0_VECTOR * 4;  // offset word; the segment word follows

// BIOS data area, segment 0x40.
constexpr uint16_t BIOS_DATA = 0x40;
constexpr uint16_t KEYBOARD_HEAD = 0x1A;  // offset of the next word to take
constexpr uint16_t KEYBOARD_TAIL = 0x1C;  // offset of the next free word
constexpr uint16_t KEYBOARD_START = 0x1E;
constexpr uint16_t KEYBOARD_END = 0x3E;  // one past the 16 words of the ring
constexpr uint16_t VIDEO_MODE = 0x49;
constexpr uint16_t TICK_COUNT = 0x6C;  // 32 bits, low word first
constexpr uint16_t VIDEO_COLUMNS = 0x4A;
constexpr uint16_t VIDEO_LAST_ROW = 0x84;

void put_hex(uint16_t value)
{
    for (int8_t shift = 12; shift >= 0; shift -= 4) {
        dos_put_char(static_cast<uint8_t>("0123456789ABCDEF"[(value >> shift) & 0xF]));
    }
}

uint16_t latched_count()
{
    port_out8(PIT_CONTROL_PORT, PIT_CHANNEL_0_LATCH);
    const uint8_t low = port_in8(PIT_CHANNEL_0_PORT);
    return static_cast<uint16_t>(port_in8(PIT_CHANNEL_0_PORT) << 8 | low);
}

// In mode 3 the count runs down by 2 from the divisor twice a period. The first count read
// after it has jumped back up is within a few counts of the divisor (0 stands for 65,536 and
// shows as 65,534 on the next count); the highest of three such reads is taken.
uint16_t count_after_reload()
{
    uint16_t highest = 0;
    uint16_t previous = latched_count();
    for (uint8_t reloads = 0; reloads < 3;) {
        const uint16_t count = latched_count();
        if (count > previous) {
            ++reloads;
            if (count > highest) {
                highest = count;
            }
        }
        previous = count;
    }
    return highest;
}

}  // namespace

extern "C" void exit_state_main()
{
    const uint16_t ticks_low = far_read16(BIOS_DATA, TICK_COUNT);
    const uint16_t ticks_high = far_read16(BIOS_DATA, TICK_COUNT + 2);
    put_text("ticks ");
    put_hex(ticks_high);
    put_hex(ticks_low);
    put_text(" vector ");
    put_hex(far_read16(0, VECTOR8 + 2));
    put_text(":");
    put_hex(far_read16(0, VECTOR8));
    put_text(" count ");
    put_decimal(count_after_reload());
    put_text(" mode ");
    put_decimal(far_read8(BIOS_DATA, VIDEO_MODE));
    put_text(" columns ");
    put_decimal(far_read16(BIOS_DATA, VIDEO_COLUMNS));
    put_text(" rows ");
    put_decimal(far_read8(BIOS_DATA, VIDEO_LAST_ROW) + 1u);
    put_text(" keys");
    const uint16_t tail = far_read16(BIOS_DATA, KEYBOARD_TAIL);
    for (uint16_t at = far_read16(BIOS_DATA, KEYBOARD_HEAD); at != tail;) {
        put_text(" ");
        put_hex(far_read16(BIOS_DATA, at));
        at = static_cast<uint16_t>(at + 2);
        if (at >= KEYBOARD_END) {
            at = KEYBOARD_START;
        }
    }
    put_text("\r\n");
    dos_exit(0);
}
