// DOSTIME.EXE: prints DOS's time of day (INT 21h AH=2Ch), vector 8 and the highest count
// timer channel 0 shows, as "hh mm ss cc vector SEGMENT OFFSET count N", for the tests that
// check the clock, the vector and the timer rate are as they were after the show.
#include "platform/pc.h"
#include "platform/pc_hardware.h"
#include "tests/e2e/dos/decimal.h"
#include "tests/e2e/dos/timer_count.h"

namespace {

constexpr uint16_t VECTOR8 = IRQ0_VECTOR * 4;

}  // namespace

extern "C" void dos_time_main()
{
    uint16_t ax = 0x2C00, cx, dx;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc");
    const uint8_t fields[] = {static_cast<uint8_t>(cx >> 8), static_cast<uint8_t>(cx),
                              static_cast<uint8_t>(dx >> 8), static_cast<uint8_t>(dx)};
    for (uint8_t field : fields) {
        put_decimal(field);
        put_text(" ");
    }
    put_text("vector ");
    put_decimal(far_read16(0, VECTOR8 + 2));
    put_text(" ");
    put_decimal(far_read16(0, VECTOR8));
    put_text(" count ");
    put_decimal(highest_timer_count());
    put_text("\r\n");
    dos_exit(0);
}
