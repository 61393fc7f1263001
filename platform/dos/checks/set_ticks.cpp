// SETTICKS.EXE: sets the BIOS tick count (INT 1Ah AH=01h) to 0009:FE94, 364 ticks (20 s)
// before its low 16 bits wrap to 0, so that a show started next types across the wrap.
// Exit code 0.
#include "platform/pc.h"

namespace {

constexpr uint16_t TICKS_HIGH = 0x0009;
constexpr uint16_t TICKS_LOW = 0xFE94;

}  // namespace

void intro_main()
{
    uint16_t ax = 0x0100;
    asm volatile("int $0x1A" : "+a"(ax) : "c"(TICKS_HIGH), "d"(TICKS_LOW) : "cc");
    dos_exit(0);
}
