// PNG files of the screen, through libpng's simplified API.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/machine.h"

namespace host {

// An 8-bit RGB PNG file of width x height pixels (rgb: 3 bytes a pixel, row by row), as bytes;
// empty if libpng refuses.
std::vector<uint8_t> png_bytes(int width, int height, const std::vector<uint8_t>& rgb);

// Writes the frame as a PNG file, whole or not at all; false with a message in error.
bool write_png(const Frame& frame, const std::string& path, std::string& error);

}  // namespace host
