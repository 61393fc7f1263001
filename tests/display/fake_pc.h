// A recording PC for the display tests: platform/pc.h over plain arrays, with just the
// devices the display touches (DAC, retrace status, VESA window, keyboard port, BIOS ticks,
// real-mode memory) and a log of what the Parts did to them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc.h"

namespace fake {

struct Upload {
    Palette colours;
    uint32_t retraces;  // retrace starts seen before the upload began
    bool in_retrace;    // the last status read before it showed the retrace bit
};

struct WindowMove {
    uint16_t position;
    uint32_t stores;  // video stores before the move
};

struct VideoStore {
    uint32_t linear;  // window position * 65,536 + offset
    uint8_t value;
};

struct Pc {
    // DAC: 0x3C7 read index, 0x3C8 write index, 0x3C9 data, auto-incrementing.
    uint8_t dac[768] = {};
    uint16_t dac_read_at = 0;
    uint16_t dac_write_at = 0;
    uint16_t dac_written = 0;
    std::vector<Upload> uploads;

    // 0x3DA: the retrace bit follows a cycle of status reads, RETRACE_READS set out of
    // FRAME_READS; the first read lands inside a retrace.
    uint32_t status_reads = 0;
    uint32_t retraces = 0;
    bool last_status_set = true;  // a retrace already in progress is not a start

    // VESA window over video memory.
    std::vector<uint8_t> video = std::vector<uint8_t>(16 * 65536);
    uint16_t window_position = 0;
    std::vector<WindowMove> window_moves;
    std::vector<VideoStore> stores;

    std::vector<uint8_t> memory = std::vector<uint8_t>(1 << 20);

    // BIOS ticks: every read returns the count and then advances it by one.
    uint32_t ticks = 0;
    std::vector<uint32_t> tick_reads;  // the count each read returned

    // Keyboard: (tick, scan code) events; port 0x60 holds the last one due.
    std::vector<std::pair<uint32_t, uint8_t>> keys;
    uint32_t key_reads = 0;

    // Service calls the display makes on the text screen.
    struct FontLoad {
        const uint8_t* glyphs;
        uint16_t count, first_code;
        uint8_t block, bytes_per_glyph;
    };
    std::vector<FontLoad> font_loads;
    std::vector<uint8_t> put_chars;
    std::vector<std::pair<uint8_t, uint8_t>> cursor_moves;  // row, column
    std::vector<const char*> put_strings;

    // The order of what the display did: S a run of video stores, T a tick read, K a read
    // of the keyboard port, W a window move.
    std::string log;

    Palette dac_colours() const;
};

constexpr uint32_t FRAME_READS = 7;
constexpr uint32_t RETRACE_READS = 2;

Pc& pc();
void reset();

// Puts bytes at segment:0 of real-mode memory.
void load(uint16_t segment, const std::vector<uint8_t>& bytes);

}  // namespace fake
