// Encoding and a plain reference decoding of the picture stream (display/picture_format.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/picture_format.h"
#include "platform/pc_hardware.h"

constexpr int PICTURE_WIDTH = SCREEN_WIDTH;
constexpr int PICTURE_HEIGHT = SCREEN_HEIGHT;
constexpr int PICTURE_PIXELS = PICTURE_WIDTH * PICTURE_HEIGHT;
constexpr int WINDOW_BYTES = 65536;

using Pixels = std::vector<uint8_t>;  // PICTURE_PIXELS indices, row by row
using Palette8 =
    std::array<uint8_t, PICTURE_PALETTE_BYTES>;  // red, green, blue of entries 0-255, 0-255 each

struct StreamFigures {
    size_t block_bytes = 0;
    size_t code_bytes = 0;  // up to the end marker
    int runs = 0;           // two-byte codes
    int single_runs = 0;    // runs of count 1 (values 0xC0 and above, or a lone 0x64)
    int one_byte_codes = 0;
    int codes_0x64 = 0;           // one-byte codes 0x64
    int codes_0x64_then_run = 0;  // of those, followed by a run code
    int runs_of_0x64 = 0;
    int window_crossing_runs = 0;  // runs that go on past a 64 KiB boundary
};

// Codes each row on its own: no run crosses the end of a screen row.
std::vector<uint8_t> encode_picture(const Pixels& pixels, const Palette8& palette,
                                    StreamFigures* figures = nullptr);

// A plain reference decoder. Returns false for a stream that breaks the code rules: a code 0xC0,
// a code cut short, more pixels than the screen, or no palette after the marker.
struct DecodedPicture {
    Pixels pixels;
    Palette8 palette{};
    size_t marker_at = 0;
};
bool decode_picture(const std::vector<uint8_t>& stream, DecodedPicture& out);
