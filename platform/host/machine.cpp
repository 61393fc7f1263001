/*
 * Owns the current machine and the ways into it: loading far blocks, running a program to its
 * exit, dispatching far calls and reading BIOS and text memory. run_program and end_program share
 * exit_point, so an exit deep inside entry lands back in run_program. Far calls look up native
 * handlers by address and never execute bytes from memory.
 */
#include "platform/host/machine.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/host/devices.h"

namespace host {
namespace {

std::unique_ptr<Machine> power_on()
{
    auto m = std::make_unique<Machine>();
    bios_power_on(*m);
    schedule_next_event(*m);
    return m;
}

std::unique_ptr<Machine> current = power_on();
std::jmp_buf* exit_point = nullptr;

uint32_t far_key(FarPointer at)
{
    return uint32_t{at.segment} << 16 | at.offset;
}

}  // namespace

Machine& machine()
{
    return *current;
}

// The old machine is destroyed, so references from machine() dangle, and far blocks or handlers
// that callers added to it must be added again.
void reset_machine()
{
    current = power_on();
}

uint16_t load_far_block(const uint8_t* block, uint32_t size)
{
    Machine& m = *current;
    uint32_t segment = FAR_BLOCKS_SEGMENT;
    if (!m.far_blocks.empty()) {
        // Rounds up to whole 16-byte paragraphs: after a 17-byte block at 0x2000 the next one
        // starts at 0x2002.
        segment = m.far_blocks.back().segment + (m.far_blocks.back().size + 15) / 16;
    }
    if (segment * 16 + size > m.memory.size()) {
        std::fprintf(stderr, "host: no room below 1 MiB for a far block of %u bytes\n", size);
        std::abort();
    }
    std::copy(block, block + size, m.memory.begin() + segment * 16);
    m.far_blocks.push_back({block, static_cast<uint16_t>(segment), size});
    return static_cast<uint16_t>(segment);
}

uint16_t far_block_segment(const Machine& m, const uint8_t* block)
{
    // Matches by address, not content, so callers must pass the same pointer they gave
    // load_far_block.
    for (const Machine::FarBlock& b : m.far_blocks) {
        if (b.data == block) {
            return b.segment;
        }
    }
    std::fprintf(stderr, "host: a far block that the program loader never loaded\n");
    std::abort();
}

int run_program(void (*entry)())
{
    std::jmp_buf here;
    exit_point = &here;
    // setjmp gives 0 on the direct call; the longjmp in end_program makes it give 1, which skips
    // entry. If entry simply returns, exit_code keeps its earlier value.
    if (setjmp(here) == 0) {
        entry();
    }
    exit_point = nullptr;
    return current->exit_code;
}

// Called by dos_exit, and by a front end that cuts a run short.
[[noreturn]] void end_program(uint8_t code)
{
    current->exit_code = code;
    if (exit_point == nullptr) {
        std::fprintf(stderr, "host: DOS exit %d outside run_program\n", code);
        std::abort();
    }
    std::longjmp(*exit_point, 1);
}

void register_far_handler(FarPointer at, std::function<void()> handler)
{
    current->far_handlers[far_key(at)] = std::move(handler);
}

void call_far(FarPointer at)
{
    const auto found = current->far_handlers.find(far_key(at));
    if (found == current->far_handlers.end()) {
        // On a PC the CPU would run whatever bytes lie there; here that is a fault in the test
        // or the program, so stop loudly instead of hanging.
        std::fprintf(stderr, "host: jump to %04X:%04X, where no code is\n", at.segment, at.offset);
        std::abort();
    }
    const std::function<void()> handler = found->second;  // it may re-register itself
    handler();
}

FarPointer interrupt_vector(uint8_t vector)
{
    const Machine& m = *current;
    // Each vector takes four bytes from address 0, offset word first: vector 8 is read from 0x20
    // and 0x22.
    return {read16(m, vector * 4u), read16(m, vector * 4u + 2)};
}

uint32_t bios_ticks()
{
    return read16(*current, 0x46C) | uint32_t{read16(*current, 0x46E)} << 16;
}

void set_bios_ticks(uint32_t ticks)
{
    write16(*current, 0x46C, static_cast<uint16_t>(ticks));
    write16(*current, 0x46E, static_cast<uint16_t>(ticks >> 16));
}

TextCell text_cell(int row, int column)
{
    // Two bytes a cell, character first: with 80 columns, row 1 column 0 lies 160 bytes in.
    const uint32_t at = TEXT_BUFFER + 2u * (row * TEXT_COLUMNS + column);
    return {current->memory[at], current->memory[at + 1]};
}

// The BIOS keeps the page 0 cursor at 0040:0050, column then row.
int cursor_row()
{
    return current->memory[0x451];
}
int cursor_column()
{
    return current->memory[0x450];
}

}  // namespace host
