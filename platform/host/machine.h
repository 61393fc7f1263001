// The virtual PC behind platform/pc.h on the host: one deterministic machine whose devices
// (timer chip, interrupt controller, BIOS, VGA text and DAC, VESA window, keyboard, OPL2 port)
// live in one file each under platform/host/. This header is what tests and tools use.
//
// Time: `clock` counts the 14.31818 MHz master clock and moves only inside platform calls,
// each costing what it costs on the reference machine (the costs below). A poll that sees
// nothing new (the same BIOS tick read, or the same 0x3DA status, twice in a row) jumps
// straight to the next event: a timer interrupt, a retrace edge, a scheduled key. While the
// interrupt flag is set, an interrupt is taken at its moment inside the call whose time it
// comes in, or, when that was a BIOS or DOS service, at the start of the next call.
//
// Using it from a test:
//   host::reset_machine();                 power on: DOS prompt in text mode 3, ticks at 0
//   host::Machine& m = host::machine();
//   host::load_far_block(block, size)      what the program reads with far_segment(block)
//   run its code directly, or host::run_program(entry) to run until DOS function 4Ch
//   text screen:  host::text_cell(row, column) -> {character, attribute}; m.vga.crtc[...]
//                 the cursor: host::cursor_row(), host::cursor_column()
//   DAC:          m.vga.dac (768 six-bit components, entry order, red first)
//   video memory: m.vga.video_memory[linear], linear = window * 65,536 + offset
//   chip log:     m.opl2.log, every OPL2 register write as {clock, register, value};
//                 the chip's samples: host::take_audio(m) or host::set_audio_observer
//   tick count:   host::bios_ticks(), host::set_bios_ticks(n)
//   keys:         host::schedule_keys({{clock, scan_code}, ...}) before the run, or
//                 host::press_key(scan_code) as they come;
//                 host::keyboard_buffer() lists the words left in the BIOS buffer
//   frames:       m.frame_observer = [](const host::Machine& m) {...}, called at each
//                 retrace start; host::render_frame(m) gives the screen as the viewer sees it,
//                 host::update_frame (screen.h) keeps one up to date at the cost of changes;
//                 host::watch_at(clock, look) calls look once at that clock, between frames
//   far handlers: host::register_far_handler({offset, segment}, fn) makes fn run when an
//                 interrupt vector or a chain points at that address
//   trace:        m.trace, every port access, service call, hardware interrupt and video
//                 store, in order; m.trace_enabled = false for long runs
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/host/opl2_device.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"  // MASTER_CLOCK_HZ: the timer chip counts at a twelfth of it,
                                   // the OPL2 makes one sample every 288 (opl2_stream.h)

namespace host {

// ---- Costs: the reference machine ------------------------------------------------------
// The host keeps the time of the PC the show is checked on: DOSBox 0.74 at the test bench's
// configuration (tests/e2e/dosbox.py: normal core, cycles=fixed 30000). Its CPU runs one
// instruction a cycle, 30,000 cycles an emulated millisecond, and stalls each I/O port access
// 29 cycles for a read (1 us) and 21 for a write (0.75 us). A platform call costs what
// INTRO.EXE spends on it there, the code of the loop around it included: the figures come from
// COSTS.EXE (tests/e2e/dos/costs.cpp), which times the show's own flows in DOSBox, and from
// the instructions of those flows (one cycle each); tests/e2e/costs_bench.py runs the same
// flows on both machines and whole_show_check.py compares the main ones. Code between platform
// calls is free here, so its time is counted in the calls of the flows where it matters.
constexpr uint64_t CPU_HZ = 30000000;
// A read in opl_write's pause loop: the call and the loop's step, 12 instructions, and the
// read's 29 cycles of stall. A write as in the DAC upload's loop: 5 instructions and its 21.
// opl_write takes 1,228 cycles for its 2 writes and 28 reads, as here.
constexpr uint32_t PORT_READ_CYCLES = 42;
constexpr uint32_t PORT_WRITE_CYCLES = 26;
// A store in the picture decoder's loop, 26 instructions with the call; the decode of the
// embedded picture takes 9,068,000 cycles there (302 ms), 9,035,000 here.
constexpr uint32_t VIDEO_STORE_CYCLES = 26;
// A far read or write. The decoder's read of a code byte and its dispatch: a run's two reads
// take 54 cycles, a one-byte code 33 (6 more than here; the picture has 1,796 of them).
constexpr uint32_t FAR_ACCESS_CYCLES = 27;
// An IRQ0 through the program's entry, besides the port accesses of its handler: the entry's
// saves and restores, timer_isr, and the player's own code between its chip writes, 742 cycles
// a tick on average over the tune's first 500 ticks.
constexpr uint32_t TIMER_ENTRY_CYCLES = 790;
// BIOS and DOS services, each handled by DOSBox's own code: an INT, a few instructions and the
// stalls of the ports the service touches. Those stalls end with DOSBox's current slice of
// time, so a service that touches many ports costs less when it comes late in one: the mode
// sets vary up to these figures, the tick read from 16 to 46 cycles.
constexpr uint32_t TICK_READ_CYCLES = 30;         // INT 1Ah AH=00h
constexpr uint32_t WINDOW_MOVE_CYCLES = 64;       // INT 10h AX=4F05h
constexpr uint32_t GRAPHICS_MODE_CYCLES = 21000;  // INT 10h AX=4F02h BX=0101h
constexpr uint32_t TEXT_MODE_CYCLES = 9300;       // INT 10h AX=0003h
constexpr uint32_t FONT_LOAD_CYCLES = 245;        // INT 10h AX=1100h, 255 glyphs
constexpr uint32_t CURSOR_MOVE_CYCLES = 110;      // INT 10h AH=02h
constexpr uint32_t CHARACTER_OUTPUT_CYCLES = 98;  // INT 21h AH=02h, in the credits' loop
constexpr uint32_t STRING_CHARACTER_CYCLES = 90;  // INT 21h AH=09h, a character
constexpr uint32_t EXIT_CYCLES = 100;             // INT 21h AH=4Ch

enum class Event : uint8_t {
    PortIn8,
    PortOut8,
    PortOut16,
    Interrupt,          // a BIOS or DOS service call: port = vector, value = AX
    HardwareInterrupt,  // an IRQ taken: port = vector, value = IRQ line
    VideoStore,         // a byte into the VESA window: port = offset, value = byte
    VideoWindow,        // after INT 10h AX=4F05h: port = window, value = its position now
};

struct TraceEntry {
    uint64_t clock;  // master clock count when the access happened
    Event event;
    uint16_t port;
    uint16_t value;
    bool in_interrupt = false;  // made by an IRQ handler rather than the main flow
};

struct KeyEvent {
    uint64_t clock;
    uint8_t scan_code;  // set 1: bit 7 set for a break code
};

struct TextCell {
    uint8_t character;
    uint8_t attribute;
};

// Timer chip 8253/8254, channel 0 (platform/host/pit.cpp).
struct Pit {
    uint32_t divisor = 65536;      // counts of the 1.19 MHz clock between IRQ0 edges
    uint64_t next_edge_clock = 0;  // master clock of the next IRQ0 edge
    uint8_t mode = 3;              // 2 rate generator, 3 square wave
    uint8_t access = 3;            // 1 low byte, 2 high byte, 3 low then high
    bool high_byte_next = false;   // writes: the next byte is the high byte
    bool read_high_next = false;
    uint8_t low_byte = 0;
};

// Interrupt controller 8259A (platform/host/pic.cpp). Bit n is IRQ n.
struct Pic {
    uint8_t requested = 0;   // IRR
    uint8_t in_service = 0;  // ISR
    uint8_t mask = 0;        // IMR, port 0x21
};

enum class VideoMode : uint8_t { Text80x25, Vesa640x480x256 };

// Refresh rates. Text mode 3: the VGA's 28.322 MHz dot clock over 900 x 449 dots, 70.0866 Hz,
// as DOSBox runs it too. 640x480: a VGA monitor's 60 Hz; DOSBox 0.74 runs mode 0x101 at
// 70.0071 Hz, which no setting changes, so its last fade is shorter (tests/e2e).
constexpr uint32_t TEXT_MODE_MILLIHERTZ = 70087;
constexpr uint32_t GRAPHICS_MODE_MILLIHERTZ = 60000;

constexpr uint32_t VIDEO_MEMORY_BYTES = 512 * 1024;
constexpr uint32_t VIDEO_STORE_BLOCK = 1024;

// VGA and VESA (platform/host/vga_*.cpp, vesa.cpp).
struct Vga {
    VideoMode mode = VideoMode::Text80x25;
    uint8_t crtc_index = 0;
    uint8_t crtc[0x19] = {};
    // Character generator: 8 blocks of 256 glyphs, 32 bytes a glyph; block 0 is shown.
    std::vector<uint8_t> font = std::vector<uint8_t>(8 * 256 * 32);
    uint8_t dac[768] = {};
    uint16_t dac_read_position = 0;  // component index, 0..767, wraps at 768
    uint16_t dac_write_position = 0;
    bool dac_reading = false;  // the last index written was 0x3C7
    // 512 KiB of card memory behind the 64 KiB window at A000.
    std::vector<uint8_t> video_memory = std::vector<uint8_t>(VIDEO_MEMORY_BYTES);
    uint16_t window_position = 0;  // 64 KiB units
    // Stores into video memory since power-on (mode sets that clear it count too), and for
    // each block of VIDEO_STORE_BLOCK bytes the count after its last store: a copy of the
    // screen taken at a count is still the screen in the blocks stored before it.
    uint64_t video_stores = 0;
    std::vector<uint64_t> block_stores =
        std::vector<uint64_t>(VIDEO_MEMORY_BYTES / VIDEO_STORE_BLOCK);
    // Retrace timing: frame k starts at frame_epoch + ceil(k * MASTER_CLOCK_HZ * 1000 /
    // retrace_millihertz).
    uint32_t retrace_millihertz = TEXT_MODE_MILLIHERTZ;
    uint64_t frame_epoch = 0;
    uint64_t frames = 0;  // retrace starts since power-on
};

struct Keyboard {
    std::vector<KeyEvent> schedule;  // sorted by clock
    size_t next = 0;
    uint8_t data = 0;  // port 0x60: the last scan code received
};

enum class Pace : uint8_t {
    AsFastAsPossible,  // tests, renders
    WallClock,         // a window: a jump ahead sleeps until the wall clock catches up
};

struct Machine {
    uint64_t clock = 0;
    // The part of a master clock spent and not yet counted, in 1/CPU_HZ of a clock.
    uint64_t clock_fraction = 0;
    bool interrupts_enabled = true;
    int interrupt_depth = 0;  // IRQ handlers under way
    uint64_t interrupts_taken = 0;
    std::vector<uint8_t> memory = std::vector<uint8_t>(1 << 20);  // real-mode 1 MiB
    std::vector<TraceEntry> trace;
    bool trace_enabled = true;
    int exit_code = -1;

    Pit pit;
    Pic pic;
    Vga vga;
    Keyboard keyboard;
    Opl2Device opl2;  // ports 0x388/0x389 (opl2_device.h)

    Pace pace = Pace::AsFastAsPossible;
    // Paced by the wall clock, called at each jump and before each device event in place of
    // the host's own sleep, with the clock it goes to: a front end that must not block (a
    // browser page) yields here.
    std::function<void(Machine&, uint64_t target_clock)> wall_clock_wait;
    // Wall-clock time at which clock 0 falls, set at the first paced jump.
    std::chrono::steady_clock::time_point wall_clock_origin{};
    bool wall_clock_started = false;
    uint64_t next_event_clock = 0;  // the earliest of the devices' next events

    // Called at the start of each vertical retrace.
    std::function<void(const Machine&)> frame_observer;
    // Called once each at their clocks (watch_at).
    std::multimap<uint64_t, std::function<void(const Machine&)>> watches;

    // Native code at far addresses: the BIOS's handlers, the platform's timer entry, tests'.
    std::map<uint32_t, std::function<void()>> far_handlers;

    // The program's blocks outside its data segment, as load_far_block put them in memory.
    struct FarBlock {
        const uint8_t* data;
        uint16_t segment;
        uint32_t size;
    };
    std::vector<FarBlock> far_blocks;

    // The poll that the previous platform call made, to see a repeat: 0 none.
    uint8_t last_poll_kind = 0;
    uint32_t last_poll_value = 0;
};

// The machine that the platform calls act on.
Machine& machine();

// Powers on a fresh machine: BIOS data and vectors, the DOS prompt in text mode 3.
void reset_machine();

// The program loader's part for a block that the program reads far (far_segment in pc.h):
// copies it into memory at the next free paragraph from FAR_BLOCKS_SEGMENT on, past the
// program's own 64 KiB, and returns that segment.
constexpr uint16_t FAR_BLOCKS_SEGMENT = 0x2000;
uint16_t load_far_block(const uint8_t* block, uint32_t size);

// Runs entry as the main flow until it ends the process through DOS function 4Ch, and
// returns the code it gave.
int run_program(void (*entry)());

// Ends the program that run_program runs, where it is, as DOS function 4Ch with code would:
// run_program returns code. A front end calls it from a frame observer to cut a show short
// (its window closed, Ctrl-C); the machine keeps its state, chip log and sound up to now.
[[noreturn]] void end_program(uint8_t code);

// What COMMAND.COM shows when a program has returned to it: a new line and the prompt of the
// folder the show was started from, at the cursor.
void return_to_dos_prompt(Machine& m);

// ---- Far code and interrupts ------------------------------------------------------------

// Makes handler run whenever control reaches the far address `at` (a vector, a chain).
void register_far_handler(FarPointer at, std::function<void()> handler);
// Transfers control to the far address as an interrupt handler would be entered.
void call_far(FarPointer at);
FarPointer interrupt_vector(uint8_t vector);

constexpr FarPointer BIOS_TIMER_HANDLER = {0xFEA5, 0xF000};     // INT 08h
constexpr FarPointer BIOS_KEYBOARD_HANDLER = {0xE987, 0xF000};  // INT 09h

// ---- Time -------------------------------------------------------------------------------

// Lets the clock run on by that many master clocks, raising the events passed on the way.
void advance(Machine& m, uint64_t clocks);
// The same for that many cycles of the reference machine's CPU (CPU_HZ). Spent on
// instructions, an interrupt that comes due on the way is taken at its moment while the flag
// is set; spent in the BIOS or DOS (DOSBox's own code), it waits for the next platform call.
enum class Interruptible : uint8_t { No, Yes };
void spend_cycles(Machine& m, uint32_t cycles, Interruptible interruptible = Interruptible::Yes);
// Lets the clock jump ahead to `target` with nothing happening on the way but device events;
// paced by the wall clock, it first sleeps until the wall clock gets there. The one place
// where the host waits.
void jump_to(Machine& m, uint64_t target);
// Jumps to the next event.
void skip_to_next_event(Machine& m);
// The main flow halts (HLT in a loop) until the clock reaches `clock`; interrupts are taken
// as they come while the flag is set.
void idle_until(uint64_t clock);
// Recomputes next_event_clock after a device changed its timing.
void schedule_next_event(Machine& m);
// Calls look once when the clock reaches `clock` (at once if it has), inside the platform call
// during which it does, as a frame observer is called; look must not make platform calls.
void watch_at(uint64_t clock, std::function<void(const Machine&)> look);

// ---- Devices as tests see them ----------------------------------------------------------

uint32_t bios_ticks();
void set_bios_ticks(uint32_t ticks);

TextCell text_cell(int row, int column);
int cursor_row();
int cursor_column();

void schedule_keys(std::vector<KeyEvent> keys);
// A key event that arrives now, from a live keyboard (a window's): it reaches port 0x60 and
// IRQ1 at the next clock. Safe to call from a frame observer or wall_clock_wait.
void press_key(uint8_t scan_code);
std::vector<uint16_t> keyboard_buffer();  // BIOS buffer words, scan code high, ASCII low

// The screen as the viewer sees it: text mode 640x400, graphics 640x480, RGB, 8 bits a
// component widened from the DAC's 6 as (c << 2) | (c >> 4).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
};
// Drawn afresh; a front end that shows every refresh keeps a host::KeptFrame (screen.h).
Frame render_frame(const Machine& m);

}  // namespace host
