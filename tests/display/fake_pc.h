// A recording PC for the decoder and text writer tests: platform/pc.h over plain arrays, with
// just the devices they touch (DAC, VESA window, keyboard port, BIOS ticks, real-mode memory)
// and a log of what the Parts did to them, store by store and read by read, finer than the
// virtual PC's trace, which does not record video stores.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc.h"

namespace fake {

struct Upload {
    Palette colours;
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

    // The order of what the display did: S a run of video stores, T a tick read, K a read
    // of the keyboard port, W a window move.
    std::string log;

    Palette dac_colours() const;
};

Pc& pc();
void reset();

// Puts bytes at segment:0 of real-mode memory.
void load(uint16_t segment, const std::vector<uint8_t>& bytes);

}  // namespace fake
