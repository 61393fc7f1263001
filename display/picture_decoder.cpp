#include "display/picture_decoder.h"

#include "assets/assets.h"
#include "display/picture_format.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"

// A broken stream is bounded without changing how a valid one decodes:
// - nothing is read at or past the block's end, and the block is read with a 16-bit
//   position, so at most 65,536 bytes of it: a stream with no marker ends at the block's end
//   with no palette upload, and so does one that ends inside a run code;
// - at most SCREEN_PIXELS pixels are stored, so the window never moves past position 4;
//   the pixels of a longer stream are dropped while the marker is looked for;
// - palette bytes past the block's end upload as 0.
// A valid stream stores exactly SCREEN_PIXELS pixels and then holds the marker, so none of
// these bounds is ever reached by it.

namespace {

// The DAC takes 6 bits a component; the two low bits are dropped, without rounding.
constexpr uint8_t COMPONENT_SHIFT = 2;

// Static rather than on the stack: the DOS program's stack shares its one 64 KiB segment.
Palette picture_palette;

void upload_palette(uint16_t segment, uint32_t position, uint32_t size)
{
    for (uint16_t i = 0; i < sizeof picture_palette.rgb; ++i, ++position) {
        const uint8_t component =
            position < size ? far_read8(segment, static_cast<uint16_t>(position)) : 0;
        picture_palette.rgb[i] = static_cast<uint8_t>(component >> COMPONENT_SHIFT);
    }
    dac_write_all(picture_palette);
}

}  // namespace

void decode_picture(uint16_t segment, uint32_t size)
{
    if (size > PICTURE_BLOCK_LIMIT) {
        size = PICTURE_BLOCK_LIMIT;
    }
    uint32_t read = 0;
    uint16_t write_offset = 0;
    uint16_t window_position = 0;
    uint32_t pixels_left = SCREEN_PIXELS;

    while (read < size) {
        const uint8_t code = far_read8(segment, static_cast<uint16_t>(read++));
        uint8_t count = 1;
        uint8_t value = code;
        if (code == PICTURE_END_MARK) {
            if (read < size &&
                far_read8(segment, static_cast<uint16_t>(read)) == PICTURE_END_MARK) {
                upload_palette(segment, read + 1, size);
                return;
            }
        } else if (code >= PICTURE_RUN_CODE) {
            if (read == size) {
                return;
            }
            count = code & PICTURE_RUN_COUNT_MASK;
            value = far_read8(segment, static_cast<uint16_t>(read++));
        }
        for (; count != 0 && pixels_left != 0; --count, --pixels_left) {
            video_store(write_offset, value);
            if (++write_offset == 0) {
                set_window_position(++window_position);
            }
        }
    }
}

void show_picture()
{
    decode_picture(far_segment(PictureStream), PICTURE_STREAM_SIZE);
}
