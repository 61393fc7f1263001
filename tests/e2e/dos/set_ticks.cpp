// SETTICKS.EXE: the start of a show checked against the host's (show_start.h): waits for a
// retrace, restarts the BIOS tick there and sets the tick count (INT 1Ah AH=01h) to 0009:FE94.
// Exit code 0.
#include "platform/pc.h"
#include "tests/e2e/dos/show_start.h"

extern "C" void set_ticks_main()
{
    align_show_start();
    uint16_t ax = 0x0100;
    asm volatile("int $0x1A"
                 : "+a"(ax)
                 : "c"(static_cast<uint16_t>(SHOW_START_TICKS >> 16)),
                   "d"(static_cast<uint16_t>(SHOW_START_TICKS))
                 : "cc");
    dos_exit(0);
}
