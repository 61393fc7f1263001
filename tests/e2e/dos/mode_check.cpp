// MODECHK.EXE: mode 0x101 with a known picture, held for the DOSBox tests to photograph.
// The first bytes of the screen are the PictureStream block read from its far segment, the
// rest a pattern of the pixel's position; the DAC holds a known ramp. Then back to text
// mode 3 and exit 0.
#include "assets/assets.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"

namespace {

// 307,200 bytes: four full windows and 45,056 bytes of a fifth.
constexpr uint8_t WINDOWS = static_cast<uint8_t>((SCREEN_PIXELS + 0xFFFF) >> 16);
constexpr uint16_t LAST_WINDOW_BYTES = static_cast<uint16_t>(SCREEN_PIXELS);
constexpr uint16_t HOLD_TICKS = 91;  // about 5 s

Palette ramp;

}  // namespace

extern "C" void mode_check_main()
{
    set_graphics_mode(VESA_640X480X256);
    for (uint16_t i = 0; i < 256; ++i) {
        ramp.rgb[i * 3] = static_cast<uint8_t>(i & 63);
        ramp.rgb[i * 3 + 1] = static_cast<uint8_t>(i >> 2);
        ramp.rgb[i * 3 + 2] = static_cast<uint8_t>(63 - (i & 63));
    }
    dac_write_all(ramp);

    const uint16_t stream_segment = far_segment(PictureStream);
    uint16_t x = 0, y = 0;
    for (uint8_t window = 0; window < WINDOWS; ++window) {
        set_window_position(window);
        uint16_t offset = 0;
        do {
            const uint32_t linear = uint32_t{window} << 16 | offset;
            const uint8_t value = linear < PICTURE_STREAM_SIZE ? far_read8(stream_segment, offset)
                                                               : static_cast<uint8_t>(x ^ y);
            video_store(offset, value);
            if (++x == SCREEN_WIDTH) {
                x = 0;
                ++y;
            }
            ++offset;
        } while (offset != (window + 1 == WINDOWS ? LAST_WINDOW_BYTES : 0));
    }

    const uint16_t start = bios_read_ticks().low;
    while (static_cast<uint16_t>(bios_read_ticks().low - start) < HOLD_TICKS) {
    }
    set_text_mode(3);
    dos_exit(0);
}
