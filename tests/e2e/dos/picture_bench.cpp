// PICBENCH.EXE: how long the far reads, the video stores and the whole picture decode take
// on this machine. Prints, in BIOS ticks of 54.9 ms:
//   "show_picture x4 T", "video_store x1228800 T", "far_read8 x1048576 T"
#include "assets/assets.h"
#include "display/picture_decoder.h"
#include "platform/pc.h"
#include "tests/e2e/dos/decimal.h"

namespace {

constexpr uint16_t VESA_640X480X256 = 0x101;
constexpr uint8_t REPEATS = 4;

uint16_t now()
{
    return bios_read_ticks().low;
}

volatile uint8_t sink;

}  // namespace

extern "C" void picture_bench_main()
{
    set_graphics_mode(VESA_640X480X256);
    uint16_t start = now();
    for (uint8_t i = 0; i < REPEATS; ++i) {
        set_window_position(0);
        show_picture();
    }
    const uint16_t picture_ticks = static_cast<uint16_t>(now() - start);

    start = now();
    for (uint8_t i = 0; i < REPEATS; ++i) {
        for (uint8_t window = 0; window < 5; ++window) {
            set_window_position(window);
            uint16_t offset = 0;
            do {
                video_store(offset, window);
            } while (++offset != (window == 4 ? 45056 : 0));
        }
    }
    const uint16_t store_ticks = static_cast<uint16_t>(now() - start);

    start = now();
    const uint16_t segment = far_segment(PictureStream);
    for (uint8_t i = 0; i < 16; ++i) {
        uint16_t offset = 0;
        do {
            sink = far_read8(segment, offset);
        } while (++offset != 0);
    }
    const uint16_t read_ticks = static_cast<uint16_t>(now() - start);
    set_text_mode(3);

    put_text("show_picture x4 ");
    put_decimal(picture_ticks);
    put_text("\r\nvideo_store x1228800 ");
    put_decimal(store_ticks);
    put_text("\r\nfar_read8 x1048576 ");
    put_decimal(read_ticks);
    put_text("\r\n");
    dos_exit(0);
}
