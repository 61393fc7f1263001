// The picture stream: run-length codes for the 640 x 480 screen's palette indices in screen
// order, the end marker, then the 768-byte palette with 8 bits a component (red, green, blue
// of entries 0-255). By the code byte b where a code begins:
//
//   0x64 0x64       end marker; the palette follows
//   0x64, other     one pixel 0x64; the other byte is the next code byte
//   0xC1..0xFF v    b & 0x3F pixels of value v (v may be 0x64: a value is never a marker)
//   0xC0 v          a run of 0: never written by our encoder
//   anything else   one pixel of value b
//
// One home for the decoder, the encoder and the tests that write streams of their own.
#pragma once

#include <stdint.h>

constexpr uint8_t PICTURE_END_MARK = 0x64;
constexpr uint8_t PICTURE_RUN_CODE = 0xC0;  // this and above: a run, its count in the low bits
constexpr uint8_t PICTURE_RUN_COUNT_MASK = 0x3F;  // so a run is at most 63 pixels
constexpr uint16_t PICTURE_PALETTE_BYTES = 768;
// The decoder reads the block with a 16-bit position.
constexpr uint32_t PICTURE_BLOCK_LIMIT = 65536;
