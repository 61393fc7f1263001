// The picture stream: run-length codes for 640x480 palette indices in screen order, the end
// marker 0x64 0x64, then the 768-byte palette with 8-bit components.
//
//   code byte        followed by   pixels
//   0x64 0x64        -             none: end of the picture
//   0x64             -             one pixel 0x64 (the next byte is not 0x64)
//   0xC1-0xFF        value v       (b & 0x3F) pixels of v
//   0x00-0xBF        -             one pixel b
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;
constexpr int PICTURE_PIXELS = PICTURE_WIDTH * PICTURE_HEIGHT;
constexpr size_t PICTURE_STREAM_LIMIT = 65536;  // the decoder reads with a 16-bit position
constexpr uint8_t END_MARK = 0x64;
constexpr int WINDOW_BYTES = 65536;

using Pixels = std::vector<uint8_t>;        // PICTURE_PIXELS indices, row by row
using Palette8 = std::array<uint8_t, 768>;  // red, green, blue of entries 0-255, 0-255 each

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
