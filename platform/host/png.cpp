/*
 * Codes the picture into a vector first and hands it to program::write_output only when it is not
 * empty, so a picture that libpng refuses touches no file.
 */
#include "platform/host/png.h"

#include <png.h>

#include <cstring>

#include "platform/host/program/output_file.h"

namespace host {

std::vector<uint8_t> png_bytes(int width, int height, const std::vector<uint8_t>& rgb)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    std::vector<uint8_t> bytes;
    // Rows lie packed, width * 3 bytes apart, so rgb must hold width * height * 3 bytes: 12 for a
    // picture of 2 x 2.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), width * 3, nullptr)) {
        bytes.resize(size);
        if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), width * 3,
                                       nullptr)) {
            bytes.clear();
        }
        // The writing call sets size to the bytes it wrote; a vector emptied by a failure stays
        // empty.
        bytes.resize(bytes.empty() ? 0 : size);
    }
    png_image_free(&image);
    return bytes;
}

bool write_png(const Frame& frame, const std::string& path, std::string& error)
{
    const std::vector<uint8_t> bytes = png_bytes(frame.width, frame.height, frame.rgb);
    if (bytes.empty()) {
        error = "cannot write " + path + ": libpng cannot code the picture";
        return false;
    }
    return program::write_output(path, bytes, error);
}

}  // namespace host
