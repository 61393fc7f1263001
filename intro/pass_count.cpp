/*
 * Holds the pass counter, which is zero at program start.
 */
#include "intro/intro.h"

uint16_t pass_count;
