/*
 * Turns unsigned values into decimal digits, stored in reverse and printed from the end backwards.
 */
#include "tests/e2e/dos/decimal.h"

#include "platform/pc.h"

uint8_t decimal_digits(uint32_t value, char digits[10])
{
    uint8_t n = 0;
    // Tests after the division, so 0 still gives one digit; 507 is stored as 7, 0, 5.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return n;
}

void put_decimal(uint32_t value)
{
    char digits[10];
    for (uint8_t n = decimal_digits(value, digits); n != 0;) {
        dos_put_char(static_cast<uint8_t>(digits[--n]));
    }
}

void put_text(const char* text)
{
    for (; *text != '\0'; ++text) {
        dos_put_char(static_cast<uint8_t>(*text));
    }
}
