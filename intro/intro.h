// The entry point and the fixed order of the show.
#pragma once

#include <stdint.h>

// Passes of the greetings text after which it started again; only the text writer
// changes it once the show has begun.
extern uint16_t pass_count;

// Runs the show from the DOS text screen to the exit. Ends the process with code 0.
[[noreturn]] void intro_main();
