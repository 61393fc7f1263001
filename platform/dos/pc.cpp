// platform/pc.h on a real PC in real mode, by inline asm.
//
// The code is 386 code in 16-bit segments: pointers are 32-bit registers with the upper
// half zero, so an offset fits any of them. GCC takes DS = ES = SS as given; far data goes
// through FS (far reads and writes) and GS (the video window), which nothing else uses.
#include "platform/pc.h"

#include "platform/pc_hardware.h"

namespace {

uint32_t address(uint16_t offset)
{
    return offset;
}

}  // namespace

uint8_t port_in8(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void port_out8(uint16_t port, uint8_t value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void port_out16(uint16_t port, uint16_t value)
{
    asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
}

void interrupts_disable()
{
    asm volatile("cli" : : : "memory");
}
void interrupts_enable()
{
    asm volatile("sti" : : : "memory");
}

uint8_t far_read8(uint16_t segment, uint16_t offset)
{
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %b0"
                 : "=q"(value)
                 : "r"(segment), "r"(address(offset))
                 : "memory");
    return value;
}

uint16_t far_read16(uint16_t segment, uint16_t offset)
{
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %w0"
                 : "=r"(value)
                 : "r"(segment), "r"(address(offset))
                 : "memory");
    return value;
}

void far_write16(uint16_t segment, uint16_t offset, uint16_t value)
{
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(address(offset)), "r"(value)
                 : "memory");
}

BiosTicks bios_read_ticks()
{
    uint16_t ax, cx, dx;
    asm volatile("int $0x1A" : "=a"(ax), "=c"(cx), "=d"(dx) : "a"(uint16_t{0x0000}) : "cc");
    return {cx, dx, static_cast<uint8_t>(ax)};
}

// Video BIOS calls. Some BIOSes clobber BP, DS or the upper halves of 32-bit registers:
// EBP, DS and ES are saved here, the rest is declared clobbered.
#define VIDEO_BIOS_CALL \
    "pushl %%ebp\n\t"   \
    "pushw %%ds\n\t"    \
    "pushw %%es\n\t"    \
    "int $0x10\n\t"     \
    "popw %%es\n\t"     \
    "popw %%ds\n\t"     \
    "popl %%ebp"

void load_text_font(const uint8_t* glyphs, uint16_t count, uint16_t first_code, uint8_t block,
                    uint8_t bytes_per_glyph)
{
    // ES:BP = the glyphs; ES is already our segment.
    uint32_t eax = 0x1100, ebx = static_cast<uint16_t>(bytes_per_glyph << 8 | block), ecx = count,
             edx = first_code, esi = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(glyphs));
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movl %%esi, %%ebp\n\t"
        "int $0x10\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popl %%ebp"
        : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx), "+S"(esi)
        :
        : "edi", "cc", "memory");
}

void set_cursor_position(uint8_t row, uint8_t column)
{
    uint32_t eax = 0x0200, ebx = 0, ecx = 0, edx = static_cast<uint16_t>(row << 8 | column);
    asm volatile(VIDEO_BIOS_CALL
                 : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx)
                 :
                 : "esi", "edi", "cc", "memory");
}

void set_graphics_mode(uint16_t mode)
{
    uint32_t eax = 0x4F02, ebx = mode, ecx = 0, edx = 0;
    asm volatile(VIDEO_BIOS_CALL
                 : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx)
                 :
                 : "esi", "edi", "cc", "memory");
}

void set_window_position(uint16_t position)
{
    uint32_t eax = 0x4F05, ebx = 0, ecx = 0, edx = position;
    asm volatile(VIDEO_BIOS_CALL
                 : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx)
                 :
                 : "esi", "edi", "cc", "memory");
}

void set_text_mode(uint8_t mode)
{
    uint32_t eax = mode, ebx = 0, ecx = 0, edx = 0;
    asm volatile(VIDEO_BIOS_CALL
                 : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx)
                 :
                 : "esi", "edi", "cc", "memory");
}

void video_store(uint16_t offset, uint8_t value)
{
    asm volatile("movw %w0, %%gs\n\tmovb %b2, %%gs:(%1)"
                 :
                 : "r"(VIDEO_WINDOW_SEGMENT), "r"(address(offset)), "q"(value)
                 : "memory");
}

// Both return a character in AL.
void dos_put_char(uint8_t c)
{
    uint16_t ax = 0x0200;
    asm volatile("int $0x21" : "+a"(ax) : "d"(uint16_t{c}) : "cc", "memory");
}

void dos_put_string(const char* text)
{
    uint16_t ax = 0x0900;
    asm volatile("int $0x21" : "+a"(ax) : "d"(text) : "cc", "memory");
}

void dos_exit(uint8_t code)
{
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)));
    __builtin_unreachable();
}

// Linker symbols: their addresses are the values (intro.ld, timer_entry.S).
extern "C" const char __far_blocks_paragraph[];
extern "C" void timer_entry_code();
extern "C" TimerHandler timer_entry_handler;
extern "C" FarPointer timer_entry_chain;

namespace {

uint16_t code_segment()
{
    uint16_t cs;
    asm("movw %%cs, %w0" : "=r"(cs));
    return cs;
}

uint16_t symbol_value(const void* symbol)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(symbol));
}

}  // namespace

// A far block's symbol is its offset in the far blocks' segment, a multiple of 16.
uint16_t far_segment(const uint8_t* block)
{
    return static_cast<uint16_t>(code_segment() + symbol_value(__far_blocks_paragraph) +
                                 symbol_value(block) / 16);
}

FarPointer timer_entry(TimerHandler handler, FarPointer chain)
{
    timer_entry_handler = handler;
    timer_entry_chain = chain;
    return {symbol_value(reinterpret_cast<const void*>(&timer_entry_code)), code_segment()};
}
