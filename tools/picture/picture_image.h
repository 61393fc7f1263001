// Any 640x480 image as the show's picture: quantised with libimagequant to the colours the
// palette has left once the entries the greetings need are reserved (8 white for the text box
// and the sheet's background, 9-29 the sheet's 21 greys), the text box painted white, and the
// indices laid out so that the stream codes short: the colours that stand alone most often get
// one-byte codes (below 0xC0), the others the run codes' values.
#pragma once

#include <string>

#include "tools/picture/scene.h"

// Palette entries left for the picture's own colours; it may use the reserved ones too.
constexpr int PICTURE_OWN_COLOURS = 256 - 1 - 21;

struct ImageRgba {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom
};

// Reads any PNG that libpng reads, as 8-bit RGBA. Throws std::runtime_error "path: what".
ImageRgba read_png(const std::string& path);

struct QuantiseChoice {
    int colours = PICTURE_OWN_COLOURS;  // 1 to PICTURE_OWN_COLOURS
    double dithering = 0;               // 0 (none) to 1 (full Floyd-Steinberg)
};

// The image, 640x480, as a picture. Throws std::runtime_error if libimagequant fails.
Picture quantise_picture(const ImageRgba& image, const QuantiseChoice& choice);

// The number of pixels in the text box that were not already white (to within a little
// noise) in the image and are painted over.
int box_pixels_painted(const ImageRgba& image);
