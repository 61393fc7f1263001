// The kept screen: what an update reports changed, for a front end that draws only that.
#include <gtest/gtest.h>

#include "platform/host/machine.h"
#include "platform/host/screen.h"
#include "platform/pc.h"

namespace {

struct Lines {
    int top, bottom;
    bool operator==(const Lines& o) const { return top == o.top && bottom == o.bottom; }
};

Lines changed(const host::Screen& s)
{
    return {s.changed_top, s.changed_bottom};
}

TEST(Screen, ARetraceThatChangedNothingDrawsNothing)
{
    host::reset_machine();
    // The cursor's blink counts as a change of its cell, so it is hidden to leave only the changes
    // this test makes.
    hide_text_cursor();
    host::Screen s;
    EXPECT_TRUE(host::update_screen(s, host::machine()));
    EXPECT_TRUE(s.recoloured);
    EXPECT_FALSE(host::update_screen(s, host::machine()));
    set_graphics_mode(0x101);
    EXPECT_TRUE(host::update_screen(s, host::machine()));
    EXPECT_EQ(s.height, 480);
    EXPECT_FALSE(host::update_screen(s, host::machine()));
}

TEST(Screen, APaletteChangeAloneRecoloursWithoutRedrawingALine)
{
    host::reset_machine();
    hide_text_cursor();
    host::Screen s;
    host::update_screen(s, host::machine());
    port_out8(0x3C8, 7);
    // One component of entry 7 is enough: the update is due although green and blue are not
    // written after it.
    port_out8(0x3C9, 63);
    EXPECT_TRUE(host::update_screen(s, host::machine()));
    EXPECT_TRUE(s.recoloured);
    EXPECT_EQ(changed(s), (Lines{0, 0}));
}

TEST(Screen, OnlyTheLinesOfWhatChangedAreDrawnAgain)
{
    host::reset_machine();
    hide_text_cursor();
    host::Machine& m = host::machine();
    host::Screen s;
    host::update_screen(s, m);
    m.memory[0xB8000 + 2 * (3 * 80 + 10)] = 'A';  // row 3: lines 48-63
    EXPECT_TRUE(host::update_screen(s, m));
    EXPECT_FALSE(s.recoloured);
    EXPECT_EQ(changed(s), (Lines{48, 64}));

    set_graphics_mode(0x101);
    // Takes in the mode change, so that the next update reports only the two stores below.
    host::update_screen(s, m);
    video_store(100 * 640, 9);  // line 100
    set_window_position(1);
    video_store(0, 0);  // line 102 (65,536 = 102 * 640 + 256), stored as it was
    EXPECT_TRUE(host::update_screen(s, m));
    EXPECT_EQ(changed(s), (Lines{100, 101}));
    EXPECT_EQ(s.entries[100 * 640], 9);
}

TEST(Screen, AGlyphLoadedAnewRedrawsTheCellsThatShowIt)
{
    host::reset_machine();
    hide_text_cursor();
    host::Machine& m = host::machine();
    m.memory[0xB8000 + 2 * (20 * 80 + 5)] = 0xB1;
    host::Screen s;
    host::update_screen(s, m);
    // Only the glyph's top row has ink; the other 15 bytes are zero.
    const uint8_t glyph[16] = {0xFF};
    load_text_font(glyph, 1, 0xB1, 0, 16);
    EXPECT_TRUE(host::update_screen(s, m));
    EXPECT_EQ(changed(s), (Lines{320, 336}));
    EXPECT_EQ(s.entries[320 * 640 + 5 * 8], 0x07);  // the attribute's grey
}

TEST(Screen, TheCursorRedrawsItsCellWhenItBlinks)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    const int row = host::cursor_row();
    host::Screen s;
    host::update_screen(s, m);
    m.vga.frames = 16;  // blinked off
    EXPECT_TRUE(host::update_screen(s, m));
    EXPECT_EQ(changed(s), (Lines{row * 16, row * 16 + 16}));
    // Still the same half of the blink as at frame 16, so nothing is due.
    m.vga.frames = 17;
    EXPECT_FALSE(host::update_screen(s, m));
}

}  // namespace
