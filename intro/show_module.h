// The module the show plays. The DOS program plays its embedded RadModule. On the virtual PC
// a host program may put another module in its place before the show starts (intro
// --module); the player reads it in place, so it must stay there while the show runs.
#pragma once

#include <stdint.h>

#include "assets/assets.h"

#if defined(INTRO_PLATFORM_DOS)
inline const uint8_t* show_module()
{
    return RadModule;
}
inline uint32_t show_module_bytes()
{
    return RAD_MODULE_SIZE;
}
#else
const uint8_t* show_module();
uint32_t show_module_bytes();
// From the next show on, the show plays these bytes; null for the embedded module again.
void set_show_module(const uint8_t* module, uint32_t bytes);
#endif
