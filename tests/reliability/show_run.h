// The whole show on a fresh virtual PC, with keys pressed at given moments, and what it
// leaves behind: the state the shutdown must restore, and the moments the text writer
// looked at the keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/machine.h"
#include "platform/host/program_trace.h"
#include "platform/pc_hardware.h"

namespace show {

constexpr uint64_t TICK_CLOCKS = BIOS_TICK_CLOCKS;
constexpr uint8_t ESC_MAKE = SCAN_ESC;

struct ExitState {
    FarPointer vector8;
    uint32_t timer_divisor;
    std::array<uint8_t, 256> chip;  // every register as the chip log leaves it
    host::VideoMode mode;
    std::vector<uint8_t> font;
    std::array<uint8_t, 768> dac;
    uint8_t cursor_start, cursor_end;  // CRTC 0x0A, 0x0B
    bool screen_blank;                 // every cell a space, light grey on black
    std::vector<uint16_t> keyboard_buffer;
};

using host::KeyboardRead;

struct Run {
    int exit_code = -1;
    uint64_t end_clock = 0;
    uint64_t graphics_mode_clock = 0;          // INT 10h AX=4F02h
    uint64_t picture_palette_clock = 0;        // the first palette upload after it
    std::vector<KeyboardRead> keyboard_reads;  // of port 0x60, by the main flow
    std::vector<uint64_t> window_moves;        // INT 10h AX=4F05h
    uint64_t final_fade_clock = 0;  // the DAC read of the last fade: 0x3C7 after the last key read
    ExitState exit;
    // The same taken at power-on; its keyboard buffer is what the BIOS files for the same
    // keys on a machine where nobody reads the keyboard.
    ExitState power_on;
    std::vector<Opl2Write> chip_log;
};

// The show from power-on to its exit, with keys scheduled at their clocks.
Run run_show(const std::vector<host::KeyEvent>& keys);

// The differences between the exit state and the state at power-on, one line each; empty
// when the shutdown put everything back. The chip must be keyed off with frequency 0 on
// every channel; the keyboard buffer must hold the words of every key pressed.
std::vector<std::string> exit_state_faults(const Run& run);

}  // namespace show
