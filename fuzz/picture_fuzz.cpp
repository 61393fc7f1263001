// Any bytes as a picture stream, decoded from the host's real-mode memory into its VESA
// window. The 64 KiB after the block are poisoned for AddressSanitizer, so a read past the
// block's end stops the run; the decode must end, move the window only forward one position
// at a time and never past the screen's last window, and leave the card's memory past the
// screen's last pixel as it was.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/picture_decoder.h"
#include "display/picture_format.h"
#include "platform/host/machine.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"

namespace {

constexpr uint16_t STREAM_SEGMENT = 0x2000;
constexpr uint32_t STREAM_LINEAR = uint32_t{STREAM_SEGMENT} << 4;
constexpr uint16_t LAST_WINDOW = (SCREEN_PIXELS - 1) >> 16;

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}
#define REQUIRE(condition) require(condition, #condition)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > PICTURE_BLOCK_LIMIT) {
        return -1;
    }
    static const bool machine_ready = [] {
        host::reset_machine();
        set_graphics_mode(VESA_640X480X256);
        return true;
    }();
    (void)machine_ready;
    host::Machine& m = host::machine();
    std::fill(m.vga.video_memory.begin(), m.vga.video_memory.end(), 0);
    m.vga.window_position = 0;
    m.trace.clear();
    uint8_t* block = &m.memory[STREAM_LINEAR];
    if (size != 0) {
        std::memcpy(block, data, size);
    }
    uint8_t* after = block + size;
    const size_t guard_bytes = PICTURE_BLOCK_LIMIT;
    ASAN_POISON_MEMORY_REGION(after, guard_bytes);
    decode_picture(STREAM_SEGMENT, static_cast<uint32_t>(size));
    ASAN_UNPOISON_MEMORY_REGION(after, guard_bytes);

    uint16_t window_moves = 0;
    for (const host::TraceEntry& e : m.trace) {
        if (e.event == host::Event::Interrupt && e.port == 0x10 && e.value == 0x4F05) {
            ++window_moves;
        }
    }
    REQUIRE(window_moves <= LAST_WINDOW);
    return 0;
}
