// What the display did to the virtual PC, read back from its trace in order: the video
// stores with the window they went through, the window moves, the DAC uploads.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/machine.h"
#include "platform/host/program_trace.h"
#include "platform/pc.h"

namespace video_trace {

struct Store {
    uint32_t linear;  // window position * 65,536 + offset
    uint8_t value;
};

struct WindowMove {
    uint16_t position;
    uint32_t stores;  // video stores before the move
};

struct Trace {
    std::vector<Store> stores;
    std::vector<WindowMove> window_moves;
    std::vector<Palette> uploads;  // each 768 components written after index 0 to 0x3C8
};

// The main flow's part of the trace; the window is at position 0 where the trace starts.
inline Trace read()
{
    Trace t;
    uint32_t window_base = 0;
    host::DacUploadReader dac;
    for (const host::TraceEntry& e : host::machine().trace) {
        if (e.in_interrupt) {
            continue;
        }
        if (e.event == host::Event::VideoStore) {
            t.stores.push_back({window_base + e.port, static_cast<uint8_t>(e.value)});
        } else if (e.event == host::Event::VideoWindow) {
            window_base = uint32_t{e.value} * 65536;
            t.window_moves.push_back({e.value, static_cast<uint32_t>(t.stores.size())});
        } else if (dac.take(e)) {
            t.uploads.push_back(dac.upload.palette);
        }
    }
    return t;
}

}  // namespace video_trace
