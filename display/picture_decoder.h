// The full-screen picture: run-length codes decoded straight into video memory through the
// 64 KiB window at 0xA000, then the picture's own palette uploaded at once.
//
// Stream format, by the code byte b where a code begins:
//   0x64 0x64       end marker; the 768-byte palette (8 bits a component) follows
//   0x64, other     one pixel 0x64; the other byte is the next code byte
//   0xC1..0xFF v    b & 0x3F pixels of value v (v may be 0x64: a value is never a marker)
//   0xC0 v          a run of 0: never written by our encoder
//   anything else   one pixel of value b
#pragma once

#include <stdint.h>

// 640 x 480 at one byte a pixel: four full windows and 45,056 bytes of a fifth.
constexpr uint32_t SCREEN_PIXELS = 640UL * 480;

// Decodes the block of size bytes at segment:0. Expects mode 0x101 with the window at
// position 0; leaves the window at the last position it used.
void decode_picture(uint16_t segment, uint32_t size);

// Decodes the embedded PictureStream.
void show_picture();
