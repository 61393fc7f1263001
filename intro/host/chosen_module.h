// Another module in the embedded one's place, for host programs (intro --module, a module
// dropped on the web page). Linked instead of intro/embedded_module.cpp.
#pragma once

#include <stdint.h>

#include "intro/show_module.h"

// From the next show on, the show plays these bytes; null for the embedded module again. They
// must stay in place while the show runs.
void set_show_module(const uint8_t* module, uint32_t bytes);
