// The virtual PC's own ROM font: 256 glyphs of 8x16 in the code page 437 layout, 16 bytes
// each. Embedded from assets/blocks/rom_font.bin into the host only.
#pragma once

#include <cstdint>

extern const uint8_t RomFont[];
extern const uint32_t ROM_FONT_SIZE;
