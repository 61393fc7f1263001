// Console output of figures for the check programs.
#pragma once

#include <stdint.h>

void put_decimal(uint32_t value);
void put_text(const char* text);  // ended by '\0'
