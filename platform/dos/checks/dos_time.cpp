// DOSTIME.EXE: prints DOS's time of day (INT 21h AH=2Ch) as "hh mm ss cc", for the tests
// that check the clock keeps its pace after the show.
#include "platform/dos/checks/decimal.h"
#include "platform/pc.h"

void intro_main()
{
    uint16_t ax = 0x2C00, cx, dx;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc");
    const uint8_t fields[] = {static_cast<uint8_t>(cx >> 8), static_cast<uint8_t>(cx),
                              static_cast<uint8_t>(dx >> 8), static_cast<uint8_t>(dx)};
    for (uint8_t field : fields) {
        put_decimal(field);
        put_text(" ");
    }
    put_text("\r\n");
    dos_exit(0);
}
