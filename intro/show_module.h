// The module the show plays. Each program links one definition: the embedded RadModule
// (embedded_module.cpp, what INTRO.EXE plays), or a host's that can put another in its place
// (intro/host/chosen_module.h). The player reads the module in place while the show runs.
#pragma once

#include <stdint.h>

const uint8_t* show_module();
uint32_t show_module_bytes();
