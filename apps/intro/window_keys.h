// Keys of the host's keyboard as the PC's keyboard controller sends them: scan code set 1,
// make codes, with bit 7 set for the break; the cursor keys come after an 0xE0 prefix.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// The bytes for that key going down or up; none for keys the PC has no code for.
std::vector<uint8_t> set1_codes(SDL_Scancode key, bool released);
