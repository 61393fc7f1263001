// COSTS.EXE: how long the show's flows take on this machine (cost_flows.h), the display's
// retraces, and the DAC as the video BIOS leaves it after each mode set. Writes COSTS.TXT, one
// line each, times in counts of the 1,193,182 Hz timer:
//   NAME CALLS TIME             a flow run CALLS times
//   retrace_mode_3 N TIME PULSE N retraces of the text mode: their time, and how long the
//                               retrace bit of input status 1 stayed set in all
//   retrace_mode_101 N TIME PULSE   the same in mode 0x101
//   player_ticks TIME...        the first 500 ticks of the tune, each: the player's code and
//                               its chip writes
//   dac_at_start HEX...         the 768 DAC components as DOS left them
//   dac_after_mode_101 HEX...   right after INT 10h AX=4F02h BX=0101h
//   dac_after_mode_3 HEX...     right after INT 10h AX=0003h
// Timer channel 0 runs in mode 2 meanwhile (its count falls by 1 a timer clock, IRQ0 keeps the
// BIOS's 18.2 Hz) and is put back to mode 3 at the end.
#include "assets/assets.h"
#include "display/palette_fader.h"
#include "music/line_sequencing.h"
#include "music/player_state.h"
#include "platform/pc.h"
#include "tests/e2e/dos/cost_flows.h"
#include "tests/e2e/dos/decimal.h"

namespace {

constexpr uint16_t PIT_CONTROL = 0x43;
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint8_t CHANNEL0_MODE2 = 0x34;  // low then high byte, rate generator
constexpr uint8_t CHANNEL0_MODE3 = 0x36;  // low then high byte, square wave
constexpr uint8_t CHANNEL0_LATCH = 0x00;
constexpr uint16_t BIOS_DATA = 0x40;
constexpr uint16_t TICK_COUNT = 0x6C;
// Just after the count reloads, IRQ0 may not have advanced the BIOS count yet: a read that
// sees fewer than this many counts gone is made again.
constexpr uint16_t RELOAD_MARGIN = 1500;

void set_channel0(uint8_t mode)
{
    port_out8(PIT_CONTROL, mode);
    port_out8(PIT_CHANNEL0, 0);
    port_out8(PIT_CHANNEL0, 0);
}

// Timer clocks since the BIOS count's last wrap of its low word.
uint32_t now()
{
    for (;;) {
        interrupts_disable();
        const uint16_t ticks = far_read16(BIOS_DATA, TICK_COUNT);
        port_out8(PIT_CONTROL, CHANNEL0_LATCH);
        const uint8_t low = port_in8(PIT_CHANNEL0);
        const uint16_t count = static_cast<uint16_t>(port_in8(PIT_CHANNEL0) << 8 | low);
        interrupts_enable();
        const uint16_t gone = static_cast<uint16_t>(0 - count);  // 65,536 - count
        if (gone >= RELOAD_MARGIN) {
            return uint32_t{ticks} << 16 | gone;
        }
    }
}

// The report goes out a line at a time, between the measurements.
char report[3072];
uint16_t report_bytes;
uint16_t report_file;

void put_char(char c)
{
    if (report_bytes < sizeof report) {
        report[report_bytes++] = c;
    }
}

void put(const char* text)
{
    for (; *text != '\0'; ++text) {
        put_char(*text);
    }
}

// INT 21h: create (AH=3Ch), write (AH=40h), close (AH=3Eh).
void open_report()
{
    uint16_t ax = 0x3C00;
    asm volatile("int $0x21" : "+a"(ax) : "c"(uint16_t{0}), "d"("COSTS.TXT") : "cc", "memory");
    report_file = ax;
}

void end_line()
{
    put("\r\n");
    uint16_t ax = 0x4000;
    asm volatile("int $0x21"
                 : "+a"(ax)
                 : "b"(report_file), "c"(report_bytes), "d"(report)
                 : "cc", "memory");
    report_bytes = 0;
}

void close_report()
{
    uint16_t ax = 0x3E00;
    asm volatile("int $0x21" : "+a"(ax) : "b"(report_file) : "cc", "memory");
}

void put_figure(uint32_t value)
{
    char digits[10];
    for (uint8_t n = decimal_digits(value, digits); n != 0;) {
        put_char(digits[--n]);
    }
}

void put_dac(const char* name)
{
    dac_read_all(saved_palette);
    put(name);
    for (uint8_t c : saved_palette.rgb) {
        put_char(' ');
        put_char("0123456789ABCDEF"[c >> 4]);
        put_char("0123456789ABCDEF"[c & 15]);
    }
    end_line();
}

// The vertical retrace as the input status register shows it: the time from one start to the
// next and how long its bit stays set, summed over 70 frames.
void put_retrace(const char* name)
{
    constexpr uint8_t FRAMES = 70;
    uint32_t period = 0, pulse = 0;
    while (port_in8(0x3DA) & 8) {
    }
    while (!(port_in8(0x3DA) & 8)) {
    }
    uint32_t start = now();
    for (uint8_t i = 0; i < FRAMES; ++i) {
        while (port_in8(0x3DA) & 8) {
        }
        pulse += now() - start;
        while (!(port_in8(0x3DA) & 8)) {
        }
        const uint32_t next = now();
        period += next - start;
        start = next;
    }
    put(name);
    put(" ");
    put_figure(FRAMES);
    put(" ");
    put_figure(period);
    put(" ");
    put_figure(pulse);
    end_line();
}

}  // namespace

extern "C" void costs_main()
{
    open_report();
    put_dac("dac_at_start");
    set_channel0(CHANNEL0_MODE2);
    put_retrace("retrace_mode_3");
    for (uint8_t f = 0; f < COST_FLOW_COUNT; ++f) {
        const CostFlow& flow = COST_FLOWS[f];
        const uint32_t start = now();
        for (uint16_t i = 0; i < flow.calls; ++i) {
            flow.run();
        }
        const uint32_t took = now() - start;
        put(flow.name);
        put(" ");
        put_figure(flow.calls);
        put(" ");
        put_figure(took);
        end_line();
        if (flow.dac_line != nullptr) {
            put_dac(flow.dac_line);
        }
        if (flow.retrace) {
            put_retrace("retrace_mode_101");
        }
    }
    // Tick by tick: the player's code and its chip writes from the start of the tune.
    player_init(RadModule, RAD_MODULE_SIZE);
    put("player_ticks");
    for (uint16_t i = 0; i < 500; ++i) {
        const uint32_t start = now();
        player_tick();
        put(" ");
        put_figure(now() - start);
    }
    end_line();
    set_channel0(CHANNEL0_MODE3);
    set_text_mode(3);
    put_dac("dac_after_mode_3");
    close_report();
    dos_exit(0);
}
