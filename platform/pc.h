// The machine as the show sees it: an IBM PC compatible in real mode.
//
// The show reaches the hardware through these calls and nothing else. Two platforms
// implement them and the choice is made at link time:
//   platform/dos   the real thing: inline asm for in/out, cli/sti, int 10h/1Ah/21h
//   platform/host  a deterministic virtual PC (clock, PIT, PIC, BIOS, VGA, VESA, OPL2)
// There are no virtual calls and no state behind this header that the show could see.
//
// Only <stdint.h> is included: the show compiles for the 16-bit DOS target, freestanding.
#pragma once

#include <stdint.h>

// ---- I/O ports ---------------------------------------------------------------------------

uint8_t port_in8(uint16_t port);
void port_out8(uint16_t port, uint8_t value);
void port_out16(uint16_t port, uint16_t value);  // low byte to port, high byte to port + 1

// ---- Interrupt flag -----------------------------------------------------------------------

void interrupts_disable();  // cli
void interrupts_enable();   // sti

// ---- Real-mode memory ---------------------------------------------------------------------
// The 1 MiB address space as segment:offset. The show uses it for the interrupt vector
// table (segment 0) and for blocks that live outside the program's data segment.

struct FarPointer {
    uint16_t offset;
    uint16_t segment;
};

uint8_t far_read8(uint16_t segment, uint16_t offset);
uint16_t far_read16(uint16_t segment, uint16_t offset);
void far_write16(uint16_t segment, uint16_t offset, uint16_t value);

// ---- BIOS time of day: INT 1Ah AH=00h -----------------------------------------------------

struct BiosTicks {
    uint16_t high;     // CX
    uint16_t low;      // DX
    uint8_t midnight;  // AL: nonzero once after the count passed midnight
};

BiosTicks bios_read_ticks();

// ---- Video services -----------------------------------------------------------------------

// The 256 DAC entries in index order, red, green, blue, 6 bits each (0..63).
struct Palette {
    uint8_t rgb[768];
};

void dac_read_all(Palette& destination);    // 0 -> 0x3C7, 768 reads of 0x3C9
void dac_write_all(const Palette& source);  // 0 -> 0x3C8, 768 writes to 0x3C9
void hide_text_cursor();                    // word 0x100A -> 0x3D4 (cursor start 0x10)
// INT 10h AX=1100h: ES:BP = glyphs, CX = count, DX = first code, BL = block, BH = bytes a glyph.
void load_text_font(const uint8_t* glyphs, uint16_t count, uint16_t first_code, uint8_t block,
                    uint8_t bytes_per_glyph);
void set_cursor_position(uint8_t row, uint8_t column);  // INT 10h AH=02h, page 0
void set_graphics_mode(uint16_t mode);                  // INT 10h AX=4F02h, BX = mode
void set_window_position(uint16_t position);            // INT 10h AX=4F05h, window A, 64 KiB units
void set_text_mode(uint8_t mode);                       // INT 10h AH=00h, AL = mode

// One byte of VIDEO_WINDOW, the 64 KiB window at segment 0xA000.
void video_store(uint16_t offset, uint8_t value);

// ---- DOS: INT 21h -------------------------------------------------------------------------

void dos_put_char(uint8_t c);              // AH=02h, DL = c
void dos_put_string(const char* text);     // AH=09h, DS:DX = text ended by '$'
[[noreturn]] void dos_exit(uint8_t code);  // AH=4Ch, AL = code

// ---- Blocks outside the data segment -----------------------------------------------------

// A block too large to sit beside code and data in the program's one 64 KiB segment has a
// segment of its own, put there by the program's loader: the linker script on DOS, the
// host's program loader on the virtual PC. Returns the segment at whose offset 0 the block
// starts; it is read with far_read8.
uint16_t far_segment(const uint8_t* block);

// ---- The IRQ0 entry -----------------------------------------------------------------------

// An IRQ0 handler in C++, run with interrupts disabled: true to go on into the handler that
// the entry chains to, false when it has sent the end-of-interrupt itself.
typedef bool (*TimerHandler)();

// Makes the platform's IRQ0 entry call handler and chain to `chain`, and returns the entry's
// far address, for vector 8; call it with interrupts disabled. The entry saves the interrupted
// flow's whole state, runs the handler, and then either continues at chain exactly as if IRQ0
// had invoked that handler (true) or returns from the interrupt (false).
FarPointer timer_entry(TimerHandler handler, FarPointer chain);
