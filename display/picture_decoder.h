// The full-screen picture: run-length codes decoded straight into video memory through the
// 64 KiB window at 0xA000, then the picture's own palette uploaded at once. The stream's
// format is picture_format.h.
#pragma once

#include <stdint.h>

// Decodes the block of size bytes at segment:0. Expects VESA_640X480X256 with the window at
// position 0; leaves the window at the last position it used.
void decode_picture(uint16_t segment, uint32_t size);

// Decodes the embedded PictureStream.
void show_picture();
