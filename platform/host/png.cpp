// Frames as PNG files, through libpng's simplified API.
#include <png.h>

#include <cstring>

#include "platform/host/machine.h"

namespace host {

bool write_png(const Frame& frame, const char* path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&image, path, 0, frame.rgb.data(), frame.width * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

}  // namespace host
