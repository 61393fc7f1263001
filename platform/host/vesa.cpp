// VESA BIOS: mode 0x101 and the 64 KiB window at A000.
//
//   INT 10h AX=4F02h  BX = mode   bit 15 set: keep video memory; else it is cleared
//                                 0x101: 640x480, 256 colours, one byte a pixel, window A at
//                                 position 0, the DAC loaded with the BIOS's 256 colours;
//                                 returns AX=004Fh, other modes AX=014Fh
//   INT 10h AX=4F05h  BH = 0 set window, BL = window (0 = A), DX = position in 64 KiB units
//
// The card has 512 KiB; window A shows card bytes position * 65,536 + offset. Frames of the
// 640x480 mode come at 60 Hz.
#include <algorithm>

#include "platform/host/devices.h"
#include "platform/pc_hardware.h"

namespace host {
namespace {

constexpr uint16_t VESA_OK = 0x004F;
constexpr uint16_t VESA_FAILED = 0x014F;
constexpr uint16_t KEEP_MEMORY = 0x8000;

}  // namespace

uint16_t vesa_set_mode(Machine& m, uint16_t mode)
{
    if ((mode & ~KEEP_MEMORY) != VESA_640X480X256) {
        return VESA_FAILED;
    }
    if (!(mode & KEEP_MEMORY)) {
        std::fill(m.vga.video_memory.begin(), m.vga.video_memory.end(), 0);
        ++m.vga.video_stores;
        std::fill(m.vga.block_stores.begin(), m.vga.block_stores.end(), m.vga.video_stores);
    }
    m.vga.mode = VideoMode::Vesa640x480x256;
    m.vga.window_position = 0;
    m.memory[0x449] = 0x6A;  // what mode-set BIOSes leave for SVGA modes
    dac_load_256_colour_palette(m);
    restart_frame_timing(m, GRAPHICS_MODE_MILLIHERTZ);
    return VESA_OK;
}

uint16_t vesa_set_window(Machine& m, uint16_t window, uint16_t position)
{
    if (window != 0) {
        return VESA_FAILED;
    }
    m.vga.window_position = position;
    return VESA_OK;
}

void vesa_store(Machine& m, uint16_t offset, uint8_t value)
{
    const uint64_t linear = uint64_t{m.vga.window_position} * 65536 + offset;
    if (linear < m.vga.video_memory.size()) {
        m.vga.video_memory[linear] = value;
        m.vga.block_stores[linear / VIDEO_STORE_BLOCK] = ++m.vga.video_stores;
    }
}

}  // namespace host
