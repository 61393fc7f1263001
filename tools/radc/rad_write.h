// Writes a Song as a RAD 1.0 module: header, description, instrument list, order list, the
// table of 32 pattern offsets, then the patterns that have data, back to back in number order.
#pragma once

#include <stdint.h>

#include <vector>

#include "tools/radc/song.h"

namespace radc {

// Throws std::length_error when the module would not fit the format's 16-bit offsets.
std::vector<uint8_t> write_rad(const Song& song);

}  // namespace radc
