// The IBM PC's own numbers: its clocks, the timer rates made from them, its ports, the video
// modes and the interrupt vectors the show uses. One home for the show, both platforms, the
// programs, the tools and the tests.
//
// Only <stdint.h> is included: the show compiles for the 16-bit DOS target, freestanding.
#pragma once

#include <stdint.h>

// ---- Clocks -------------------------------------------------------------------------------

// 14.31818 MHz: the PC's master crystal (four times the NTSC colour carrier). Counts of it
// pass 2^32 within five minutes, hence 64 bits.
constexpr uint64_t MASTER_CLOCK_HZ = 14318180;
// The timer chip (8253/8254) counts at a twelfth of it.
constexpr uint32_t PIT_CLOCK_DIVIDER = 12;
// The timer chip's input clock as the BIOS and DOS programs take it: 14,318,180 / 12 is
// 1,193,181.67, rounded down in their books to 1,193,180 (0x1234DC).
constexpr uint32_t PIT_CLOCK_HZ = 1193180;
// Divisor 0 counts as 65,536: the BIOS's rate, 18.2065 IRQ0s a second, one BIOS tick each.
constexpr uint32_t BIOS_TICK_DIVISOR = 65536;
constexpr uint64_t BIOS_TICK_CLOCKS = uint64_t{BIOS_TICK_DIVISOR} * PIT_CLOCK_DIVIDER;

// The timer chip's divisor for a rate, as a DOS program computes it: truncated.
constexpr uint32_t pit_divisor(uint32_t rate_hz)
{
    return PIT_CLOCK_HZ / rate_hz;
}

// Master clocks between two IRQ0s at a divisor.
constexpr uint64_t irq0_period_clocks(uint32_t divisor)
{
    return uint64_t{divisor} * PIT_CLOCK_DIVIDER;
}

// ---- Ports --------------------------------------------------------------------------------

// Interrupt controller (8259A).
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint16_t PIC_MASK_PORT = 0x21;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;  // non-specific EOI, to the command port

// Timer chip channel 0 and its control word.
constexpr uint16_t PIT_CHANNEL_0_PORT = 0x40;
constexpr uint16_t PIT_CONTROL_PORT = 0x43;
constexpr uint8_t PIT_CHANNEL_0_LATCH = 0x00;        // 00 00 ---- : latch channel 0's count
constexpr uint8_t PIT_CHANNEL_0_SQUARE_WAVE = 0x36;  // 00 11 011 0: low then high, mode 3

// Keyboard controller: the last scan code received (set 1).
constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t SCAN_BREAK = 0x80;  // set on the code of a key let go

// The OPL2 (YM3812) of an AdLib-compatible card. A read of the address port is the status.
constexpr uint16_t OPL2_ADDRESS_PORT = 0x388;
constexpr uint16_t OPL2_DATA_PORT = 0x389;

// VGA: the DAC, the CRT controller, input status register 1 (colour addressing), whose bit 3
// is set while the vertical retrace lasts.
constexpr uint16_t DAC_READ_INDEX_PORT = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;
constexpr uint16_t CRTC_INDEX_PORT = 0x3D4;
constexpr uint16_t CRTC_DATA_PORT = 0x3D5;
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
constexpr uint8_t INPUT_STATUS_RETRACE = 0x08;

// ---- Video modes ------------------------------------------------------------------------

// The two modes the show uses. Text mode 3: 80 x 25 cells, 16 scan lines each. VESA mode 0x101:
// 640 x 480, one byte a pixel, seen through the 64 KiB window at VIDEO_WINDOW_SEGMENT.
constexpr uint8_t TEXT_MODE_80X25 = 3;
constexpr uint16_t TEXT_COLUMNS = 80;
constexpr uint16_t TEXT_ROWS = 25;
constexpr uint16_t TEXT_CELL_LINES = 16;
constexpr uint16_t VESA_640X480X256 = 0x101;
constexpr uint16_t SCREEN_WIDTH = 640;
constexpr uint16_t SCREEN_HEIGHT = 480;
// Widened first: on the 16-bit target 640 * 480 overflows an int.
constexpr uint32_t SCREEN_PIXELS = uint32_t{SCREEN_WIDTH} * SCREEN_HEIGHT;

// ---- Memory and vectors -------------------------------------------------------------------

constexpr uint16_t VIDEO_WINDOW_SEGMENT = 0xA000;  // the 64 KiB VESA window
constexpr uint8_t IRQ0_VECTOR = 8;                 // the timer; its far pointer at 0:0x20
constexpr uint8_t IRQ1_VECTOR = 9;                 // the keyboard
