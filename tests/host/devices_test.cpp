/*
 * Drives the host machine's devices through the port and BIOS calls a program would use, then
 * compares what those calls read back, or the machine's own state, with the expected hardware
 * behaviour. The machine is shared, so each test starts from a reset. Time is its master clock,
 * which moves on with port accesses and with idle_until; the retrace and keyboard tests depend on
 * that.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/machine.h"
#include "platform/pc.h"

namespace {

TEST(Dac, IndexesAutoIncrementAndKeepSixBits)
{
    host::reset_machine();
    // Entry 255 is the last, with its components at 765 to 767, so the fourth write below falls on
    // the first component of entry 0. Six bits are kept: 0x40 becomes 0 and 0xFF becomes 0x3F.
    port_out8(0x3C8, 255);
    for (uint8_t c : {0x3F, 0x40, 0xFF, 1}) {
        port_out8(0x3C9, c);
    }
    const uint8_t* dac = host::machine().vga.dac;
    EXPECT_EQ(dac[765], 0x3F);
    EXPECT_EQ(dac[766], 0x00);
    EXPECT_EQ(dac[767], 0x3F);
    EXPECT_EQ(dac[0], 1);  // wrapped to entry 0
    // Reading has its own index port, 0x3C7, and also steps on by one component at each access.
    port_out8(0x3C7, 255);
    EXPECT_EQ(port_in8(0x3C9), 0x3F);
    EXPECT_EQ(port_in8(0x3C9), 0x00);
}

TEST(Dac, TextModeBringsBackTheDefaultPalette)
{
    host::reset_machine();
    Palette before;
    dac_read_all(before);
    Palette black = {};
    // Blackening the DAC first makes sure that the match below comes from the mode set and not
    // from an untouched palette.
    dac_write_all(black);
    set_text_mode(3);
    Palette after;
    dac_read_all(after);
    EXPECT_TRUE(std::equal(before.rgb, before.rgb + 768, after.rgb));
    // Light grey, attribute colour 7, is DAC entry 7 at 42/64.
    EXPECT_EQ(after.rgb[7 * 3], 0x2A);
}

TEST(Vesa, ModeSetClearsVideoMemoryAndStoresGoThroughTheWindow)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    m.vga.video_memory[12345] = 9;
    set_graphics_mode(0x101);
    EXPECT_EQ(m.vga.video_memory[12345], 0);
    EXPECT_EQ(m.vga.window_position, 0);
    video_store(0xFFFF, 1);
    // The window moves in steps of 64 KB: position 4 starts at 262,144, and 0xAFFF (45,055) more
    // gives 307,199, which is 640 x 480 - 1.
    set_window_position(4);
    video_store(0xAFFF, 2);  // the last pixel of 640x480
    EXPECT_EQ(m.vga.video_memory[0xFFFF], 1);
    EXPECT_EQ(m.vga.video_memory[4 * 65536 + 0xAFFF], 2);
    EXPECT_EQ(m.vga.video_memory[307199], 2);
}

// The VGA BIOS's 256 colours, as DOSBox loads them (tests/e2e/whole_show_check.py compares
// all 768 components): a few entries of each part of the table.
TEST(Vesa, ModeSetLoadsTheBiosPaletteOf256Colours)
{
    host::reset_machine();
    Palette black = {};
    dac_write_all(black);
    set_graphics_mode(0x101);
    Palette dac;
    dac_read_all(dac);
    const struct {
        int entry;
        uint8_t red, green, blue;
    } cases[] = {{6, 42, 21, 0},    // the 16 text colours: brown
                 {15, 63, 63, 63},  // and bright white
                 {16, 0, 0, 0},    {23, 24, 24, 24}, {31, 63, 63, 63},  // the grey ramp
                 {32, 0, 0, 63},   {36, 63, 0, 63},  {55, 0, 16, 63},   // bright, from blue to blue
                 {56, 31, 31, 63}, {80, 45, 45, 63},                    // bright, pale and paler
                 {104, 0, 0, 28},  {176, 0, 0, 16},  {247, 11, 12, 16},  // dim, dark
                 {248, 0, 0, 0},   {255, 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(dac.rgb[c.entry * 3], c.red) << c.entry;
        EXPECT_EQ(dac.rgb[c.entry * 3 + 1], c.green) << c.entry;
        EXPECT_EQ(dac.rgb[c.entry * 3 + 2], c.blue) << c.entry;
    }
}

TEST(Vesa, TextModeRestoresTheRomFontAfterAFontLoad)
{
    host::reset_machine();
    // A copy, since the load below overwrites the font RAM. Each of the 256 glyphs has a slot of
    // 32 bytes, of which a 16-row glyph uses the first 16.
    const std::vector<uint8_t> before(host::machine().vga.font.begin(),
                                      host::machine().vga.font.begin() + 256 * 32);
    uint8_t glyphs[255 * 16];
    std::fill(glyphs, glyphs + sizeof glyphs, 0xAA);
    // Loads codes 0 to 254, one short of the full set, so that code 255 can show whether the load
    // stops at its count.
    load_text_font(glyphs, 255, 0, 0, 16);
    const host::Machine& m = host::machine();
    EXPECT_EQ(m.vga.font[254 * 32 + 15], 0xAA);
    EXPECT_EQ(m.vga.font[254 * 32 + 16], before[254 * 32 + 16]);  // rows past BH untouched
    EXPECT_TRUE(std::equal(before.begin() + 255 * 32, before.end(), m.vga.font.begin() + 255 * 32))
        << "code 255 keeps its glyph";
    set_graphics_mode(0x101);
    set_text_mode(3);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m.vga.font.begin()));
    EXPECT_EQ(host::text_cell(0, 0).character, ' ');
}

TEST(Crtc, HideTextCursorSetsTheCursorStart)
{
    host::reset_machine();
    hide_text_cursor();
    EXPECT_EQ(host::machine().vga.crtc[0x0A], 0x10);
}

// 70.087 Hz in text mode (the VGA's 28.322 MHz over 900 x 449 dots), 60 Hz in 640x480:
// 700.87 and 600 retraces in 10 s.
TEST(RetraceStatus, PulsesAtTheFrameRateOfTheMode)
{
    struct Case {
        bool graphics;
        double retraces_in_10_s;
    };
    for (const Case c : {Case{false, 700.87}, Case{true, 600}}) {
        host::reset_machine();
        if (c.graphics) {
            set_graphics_mode(0x101);
        }
        host::Machine& m = host::machine();
        const uint64_t frames_before = m.vga.frames;
        const uint64_t start = m.clock;
        uint64_t rises = 0;
        bool last = false;
        // Each status read takes time on the master clock, so polling alone brings the loop to its
        // end.
        while (m.clock - start < 10 * MASTER_CLOCK_HZ) {
            const bool retrace = port_in8(0x3DA) & 0x08;
            // The retrace bit stays set over many reads, so only its change from clear to set
            // counts as a new retrace.
            rises += retrace && !last;
            last = retrace;
        }
        // The ten seconds begin at no fixed point within a frame, so the whole number counted may
        // be about one away from the fractional rate: 700 or 701 for 700.87.
        EXPECT_NEAR(double(rises), c.retraces_in_10_s, 1.5);
        EXPECT_NEAR(double(m.vga.frames - frames_before), c.retraces_in_10_s, 1.5);
    }
}

TEST(OplPort, LogsEveryRegisterWriteWithItsClock)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    port_out8(0x388, 0xB0);
    // Taken between the two port writes, because the log holds the clock at which the data write
    // begins. Selecting a register logs nothing.
    const uint64_t data_clock = m.clock;
    port_out8(0x389, 0x31);
    port_out8(0x389, 0x32);  // the latch stays
    ASSERT_EQ(m.opl2.log.size(), 2u);
    EXPECT_EQ(m.opl2.log[0].clock, data_clock);
    EXPECT_EQ(m.opl2.log[0].reg, 0xB0);
    EXPECT_EQ(m.opl2.log[0].value, 0x31);
    EXPECT_EQ(m.opl2.log[1].reg, 0xB0);
}

TEST(Keyboard, KeysLandInPort60AndMakeCodesInTheBiosBuffer)
{
    host::reset_machine();
    const uint64_t t = host::machine().clock + 1000;
    // A pressed, A released (the make code with bit 7 set), then Esc pressed. The release shows at
    // port 0x60 but adds nothing to the buffer, whose words hold the scan code high and the ASCII
    // code low: 0x1E61 is 'a'.
    host::schedule_keys({{t, 0x1E}, {t + 1000, 0x9E}, {t + 2000, 0x01}});
    // Stops halfway between two events, so the port still holds the release code.
    host::idle_until(t + 1500);
    EXPECT_EQ(port_in8(0x60), 0x9E);
    host::idle_until(t + 2500);
    EXPECT_EQ(port_in8(0x60), 0x01);
    EXPECT_EQ(host::keyboard_buffer(), (std::vector<uint16_t>{0x1E61, 0x011B}));
}

TEST(Keyboard, ALiveKeyArrivesAtTheNextClockAmongScheduledOnes)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    host::schedule_keys({{m.clock + 100000, 0x1F}});
    bool pressed = false;
    m.frame_observer = [&pressed](const host::Machine&) {
        // The observer runs at every retrace, so the flag limits it to a single key. The first
        // retrace comes well before the scheduled S, which puts 'a' ahead of 's' in the buffer.
        if (!pressed) {
            pressed = true;
            host::press_key(0x1E);  // as a window would, from inside a frame
        }
    };
    host::idle_until(m.clock + 200000);
    EXPECT_EQ(host::keyboard_buffer(), (std::vector<uint16_t>{0x1E61, 0x1F73}));
}

TEST(PowerOn, ShowsTheDosPromptWithTheCursorAfterIt)
{
    host::reset_machine();
    const int row = host::cursor_row();
    EXPECT_GT(row, 2);
    EXPECT_EQ(host::text_cell(row, host::cursor_column() - 1).character, '>');
    EXPECT_EQ(host::text_cell(row, 0).character, 'C');
    EXPECT_EQ(host::text_cell(row, 0).attribute, 0x07);
}

}  // namespace
