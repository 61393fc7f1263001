// Figures as text for the check programs: on the console, or into a buffer.
#pragma once

#include <stdint.h>

// The decimal digits of value, the last first, into digits; returns how many (1 to 10).
uint8_t decimal_digits(uint32_t value, char digits[10]);

void put_decimal(uint32_t value);
void put_text(const char* text);  // ended by '\0'
