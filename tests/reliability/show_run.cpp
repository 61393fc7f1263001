/*
 * Runs the show on the host's virtual PC and reduces it to a Run, which exit_state_faults then
 * checks. run_show takes a snapshot before and after the show, and find_phases picks the key
 * moments out of the program trace. Everything works on the one machine behind host::machine(), so
 * all that is needed from the show must be taken before that machine is reset for the keyboard
 * comparison.
 */
#include "tests/reliability/show_run.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "intro/host/show_run.h"
#include "platform/host/program_trace.h"

namespace show {
namespace {

constexpr uint8_t KEY_ON = 0x20;

ExitState take_state()
{
    const host::Machine& m = host::machine();
    ExitState s{};
    s.vector8 = host::interrupt_vector(8);
    s.timer_divisor = m.pit.divisor;
    s.chip.fill(0);
    // Replays the log in order, so the last write to a register wins; one never written stays 0.
    for (const Opl2Write& w : m.opl2.log) {
        s.chip[w.reg] = w.value;
    }
    s.mode = m.vga.mode;
    s.font = m.vga.font;
    std::copy(std::begin(m.vga.dac), std::end(m.vga.dac), s.dac.begin());
    s.cursor_start = m.vga.crtc[0x0A];
    s.cursor_end = m.vga.crtc[0x0B];
    // One cell that differs turns this false for good.
    s.screen_blank = true;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const host::TextCell cell = host::text_cell(row, column);
            s.screen_blank &= cell.character == ' ' && cell.attribute == 0x07;
        }
    }
    s.keyboard_buffer = host::keyboard_buffer();
    return s;
}

void find_phases(Run& run)
{
    const host::ProgramTrace t = host::read_program_trace(host::machine().trace);
    run.graphics_mode_clock = t.graphics_mode_sets.empty() ? 0 : t.graphics_mode_sets.back();
    run.window_moves = t.window_moves;
    run.keyboard_reads = t.keyboard_reads;
    for (const host::PaletteUpload& upload : t.uploads) {
        // Uploads up to the mode switch belong to the text screen and are passed over. Without a
        // later one the clock stays 0.
        if (upload.clock > run.graphics_mode_clock) {
            run.picture_palette_clock = upload.clock;
            break;
        }
    }
    // The final fade's fresh read of the DAC: the first after the writer's last look.
    for (uint64_t read : t.dac_reads) {
        // If the keyboard was never read, final_fade_clock stays 0.
        if (!run.keyboard_reads.empty() && read > run.keyboard_reads.back().clock) {
            run.final_fade_clock = read;
            break;
        }
    }
}

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Each word brings its own leading space, so callers add the result directly after a label.
std::string words(const std::vector<uint16_t>& words)
{
    std::string text;
    for (uint16_t w : words) {
        text += " " + hex(w);
    }
    return text.empty() ? " none" : text;
}

}  // namespace

Run run_show(const std::vector<host::KeyEvent>& keys)
{
    Run run;
    intro_host::load_show(keys).opl2.make_samples = false;  // the checks look at the chip log
    run.power_on = take_state();
    run.exit_code = intro_host::run_show();
    host::Machine& m = host::machine();
    run.end_clock = m.clock;
    run.exit = take_state();
    find_phases(run);
    // Moved out only after take_state has read the log, and before reset_machine.
    run.chip_log = std::move(m.opl2.log);

    // The same keys on a machine where nobody reads the keyboard.
    host::reset_machine();
    host::machine().trace_enabled = false;
    host::schedule_keys(keys);
    host::idle_until(run.end_clock);
    // Replaces the buffer taken at power-on. Idling to the same end clock lets the same key events
    // arrive as during the show.
    run.power_on.keyboard_buffer = host::keyboard_buffer();
    return run;
}

std::vector<std::string> exit_state_faults(const Run& run)
{
    const ExitState& e = run.exit;
    const ExitState& p = run.power_on;
    std::vector<std::string> faults;
    if (run.exit_code != 0) {
        faults.push_back("exit code " + std::to_string(run.exit_code));
    }
    if (e.vector8.segment != p.vector8.segment || e.vector8.offset != p.vector8.offset) {
        faults.push_back("vector 8 is " + hex(e.vector8.segment) + ":" + hex(e.vector8.offset) +
                         ", was " + hex(p.vector8.segment) + ":" + hex(p.vector8.offset));
    }
    // Checked against the fixed full count of 65536, the BIOS rate of 18.2 Hz, not against the
    // power-on state.
    if (e.timer_divisor != 65536) {
        faults.push_back("timer divisor " + std::to_string(e.timer_divisor));
    }
    for (uint8_t channel = 0; channel < 9; ++channel) {
        const uint8_t low = e.chip[0xA0 + channel];
        const uint8_t high = e.chip[0xB0 + channel];
        // B0 to B8 hold key-on in bit 5, the block in bits 2 to 4 and the top frequency bits in 0
        // and 1. A value of 0x11 is keyed off but still a fault, as block and frequency must be 0
        // too.
        if ((high & KEY_ON) || low != 0 || (high & 0x1F) != 0) {
            faults.push_back("chip channel " + std::to_string(channel) + ": A0 " + hex(low) +
                             ", B0 " + hex(high));
        }
    }
    if (e.mode != host::VideoMode::Text80x25) {
        faults.push_back("not in text mode 3");
    }
    if (e.font != p.font) {
        faults.push_back("the font is not the ROM font");
    }
    if (e.dac != p.dac) {
        faults.push_back("the palette is not the default palette");
    }
    if (e.cursor_start != p.cursor_start || e.cursor_end != p.cursor_end) {
        faults.push_back("cursor lines " + hex(e.cursor_start) + "-" + hex(e.cursor_end) +
                         ", were " + hex(p.cursor_start) + "-" + hex(p.cursor_end));
    }
    if (!e.screen_blank) {
        faults.push_back("the screen is not cleared");
    }
    // Compares the words in order, so a key that is lost, added or out of place counts as a fault.
    if (e.keyboard_buffer != p.keyboard_buffer) {
        faults.push_back("keyboard buffer" + words(e.keyboard_buffer) + ", expected" +
                         words(p.keyboard_buffer));
    }
    return faults;
}

}  // namespace show
