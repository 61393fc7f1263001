// What a program did to the virtual PC, read back from the machine's trace (machine.h): the
// palette uploads and reads of the DAC, the mode sets and window moves, the console output,
// the keyboard reads, the timer chip's programming and the IRQ0s taken. The one reader of
// these protocols in the trace, for the front ends and the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/machine.h"

namespace host {

struct PaletteUpload {
    uint64_t clock;  // of the 0 written to the DAC write index
    Palette palette;
};

// Follows the DAC's write protocol entry by entry: 0 to 0x3C8, then 768 components to 0x3C9.
struct DacUploadReader {
    int components = -1;  // of the upload under way; -1 none
    PaletteUpload upload{};
    // True when e completed an upload, which is then in `upload`.
    bool take(const TraceEntry& e);
};

struct KeyboardRead {
    uint64_t clock;
    uint8_t scan_code;
};

struct TimerProgramming {
    uint64_t clock;    // of the count's high byte, when the rate takes effect
    uint32_t divisor;  // 65,536 for a count of 0
};

// The main flow's part of the trace, IRQ handlers left out, and the IRQ0s taken.
struct ProgramTrace {
    std::vector<uint64_t> dac_reads;  // 0 written to the DAC read index
    std::vector<PaletteUpload> uploads;
    std::vector<uint64_t> graphics_mode_sets;  // INT 10h AX=4F02h
    std::vector<uint64_t> window_moves;        // INT 10h AX=4F05h
    std::vector<uint64_t> strings_printed;     // INT 21h AH=09h
    std::vector<KeyboardRead> keyboard_reads;  // of port 0x60
    std::vector<TimerProgramming> timer_rates;
    std::vector<uint64_t> irq0s;
};

ProgramTrace read_program_trace(const std::vector<TraceEntry>& trace);

}  // namespace host
