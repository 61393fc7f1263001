// The devices of the virtual PC as the platform calls reach them. Internal to platform/host:
// tests and tools use machine.h.
#pragma once

#include <cstdint>

#include "platform/host/machine.h"

namespace host {

// io.cpp: the port map.
uint8_t io_read8(Machine& m, uint16_t port);
void io_write8(Machine& m, uint16_t port, uint8_t value);

// pic.cpp: IRQs the controller lets through while the flag is set.
void take_interrupts(Machine& m);

// pit.cpp
void pit_power_on(Machine& m);
uint8_t pit_read(Machine& m, uint16_t port);
void pit_write(Machine& m, uint16_t port, uint8_t value);
uint64_t pit_period_clocks(const Pit& pit);

// pic.cpp
void pic_raise(Machine& m, int irq);
int pic_next_irq(const Pic& pic);  // -1 when nothing may be taken
uint8_t pic_read(Machine& m, uint16_t port);
void pic_write(Machine& m, uint16_t port, uint8_t value);

// vga_timing.cpp
bool in_vertical_retrace(const Machine& m);
bool is_retrace_start(const Vga& vga, uint64_t clock);
uint64_t next_retrace_edge(const Vga& vga, uint64_t after);
void restart_frame_timing(Machine& m, uint32_t retrace_millihertz);
uint8_t vga_status_read(Machine& m);

// vga_text.cpp
void set_mode_3(Machine& m);
void text_load_font(Machine& m, const uint8_t* glyphs, uint16_t count, uint16_t first_code,
                    uint8_t block, uint8_t bytes_per_glyph);
void text_set_cursor(Machine& m, int row, int column);
uint8_t crtc_read(Machine& m, uint16_t port);
void crtc_write(Machine& m, uint16_t port, uint8_t value);
constexpr uint32_t TEXT_BUFFER = 0xB8000;

// vga_dac.cpp
void dac_load_text_palette(Machine& m);        // mode 3
void dac_load_256_colour_palette(Machine& m);  // mode 0x101
uint8_t dac_read(Machine& m, uint16_t port);
void dac_write(Machine& m, uint16_t port, uint8_t value);

// vesa.cpp
uint16_t vesa_set_mode(Machine& m, uint16_t mode);  // returns AX
uint16_t vesa_set_window(Machine& m, uint16_t window, uint16_t position);
void vesa_store(Machine& m, uint16_t offset, uint8_t value);

// dos_console.cpp
void console_output(Machine& m, uint8_t c);

// keyboard.cpp
void keyboard_due(Machine& m);  // delivers the scheduled key whose time has come
uint64_t next_key_clock(const Machine& m);

// bios.cpp
void bios_power_on(Machine& m);
BiosTicks bios_time_of_day(Machine& m);

// machine.cpp: the segment where load_far_block put the block; a block never loaded stops
// the process, as a read of memory where nothing was put would be a fault.
uint16_t far_block_segment(const Machine& m, const uint8_t* block);

// dos_prompt.cpp
void show_dos_prompt(Machine& m);

// memory helpers
inline uint16_t read16(const Machine& m, uint32_t linear)
{
    return static_cast<uint16_t>(m.memory[linear] | m.memory[linear + 1] << 8);
}
inline void write16(Machine& m, uint32_t linear, uint16_t value)
{
    m.memory[linear] = static_cast<uint8_t>(value);
    m.memory[linear + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace host
