// DOSTIME.EXE: for the tests that check that DOS's clock keeps time after the show, and that
// the vector and the timer rate are as they were. Prints DOS's time of day (INT 21h AH=2Ch),
// waits for the space bar at the keyboard port, prints the time again, then vector 8 and the
// highest count timer channel 0 shows: "hh mm ss cc hh mm ss cc vector SEGMENT OFFSET count N".
// The port is watched rather than the BIOS's buffer, which may hold keys from before.
//
// Each reading of the time is marked in a raw OPL capture: register 0x08 (composite sine mode
// and note select, 0 since the show's start-up) set to 0x40 and back to 0, which sounds
// nothing. DOSBox's capture keeps the writes that change a register, stamped with its
// emulated time: a clock to hold DOS's against.
#include "music/opl2_access.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"
#include "tests/e2e/dos/decimal.h"
#include "tests/e2e/dos/timer_count.h"

namespace {

constexpr uint16_t VECTOR8 = IRQ0_VECTOR * 4;
constexpr uint8_t OPL_NOTE_SELECT = 0x08;
constexpr uint8_t MARK = 0x40;
constexpr uint8_t SPACE_PRESSED = 0x39;

void put_time_of_day()
{
    uint16_t ax = 0x2C00, cx, dx;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc");
    opl_write(OPL_NOTE_SELECT, MARK);
    opl_write(OPL_NOTE_SELECT, 0x00);
    const uint8_t fields[] = {static_cast<uint8_t>(cx >> 8), static_cast<uint8_t>(cx),
                              static_cast<uint8_t>(dx >> 8), static_cast<uint8_t>(dx)};
    for (uint8_t field : fields) {
        put_decimal(field);
        put_text(" ");
    }
}

}  // namespace

extern "C" void dos_time_main()
{
    put_time_of_day();
    while (port_in8(KEYBOARD_DATA_PORT) != SPACE_PRESSED) {
    }
    put_time_of_day();
    put_text("vector ");
    put_decimal(far_read16(0, VECTOR8 + 2));
    put_text(" ");
    put_decimal(far_read16(0, VECTOR8));
    put_text(" count ");
    put_decimal(highest_timer_count());
    put_text("\r\n");
    dos_exit(0);
}
