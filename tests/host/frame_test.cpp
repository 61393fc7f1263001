/*
 * Renders the host machine's screen to RGB and checks single pixels against colours worked out by
 * hand, in text mode and in 640x480 graphics. Screen contents are set up by BIOS and port calls or
 * by writing the machine's memory directly, and rendering then reads that state. Further tests
 * cover the frame that is updated in place, the callbacks tied to retraces and clocks, and the PNG
 * writer.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/machine.h"
#include "platform/host/png.h"
#include "platform/host/screen.h"
#include "platform/pc.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Pixels are three bytes each, row after row without padding. The position is not checked, so x
// and y must lie inside the frame.
Rgb pixel(const host::Frame& f, int x, int y)
{
    const uint8_t* p = f.rgb.data() + (y * f.width + x) * 3;
    return {p[0], p[1], p[2]};
}

TEST(Frame, TextCellsShowTheFontRamInTheAttributesColours)
{
    host::reset_machine();
    hide_text_cursor();
    uint8_t glyph[16] = {};
    glyph[3] = 0x81;  // leftmost and rightmost pixel of row 3
    load_text_font(glyph, 1, 0xB1, 0, 16);
    host::Machine& m = host::machine();
    const int row = 20, column = 10;
    m.memory[0xB8000 + 2 * (row * 80 + column)] = 0xB1;
    // The high digit is the background, colour 1, and the low digit the foreground, colour 14.
    m.memory[0xB8000 + 2 * (row * 80 + column) + 1] = 0x1E;  // yellow on blue
    const host::Frame f = host::render_frame(m);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 400);
    // Attribute colour 14 is DAC entry 0x3E (63, 63, 21), colour 1 entry 1 (0, 0, 42).
    const Rgb yellow = {0xFF, 0xFF, 0x55}, blue = {0x00, 0x00, 0xAA};
    // Cells are 8 by 16 pixels, so this one has its top left at x 80, y 320.
    const int x = column * 8, y = row * 16;
    EXPECT_EQ(pixel(f, x, y + 3), yellow);
    EXPECT_EQ(pixel(f, x + 7, y + 3), yellow);
    EXPECT_EQ(pixel(f, x + 1, y + 3), blue);
    EXPECT_EQ(pixel(f, x, y + 4), blue);
    EXPECT_EQ(pixel(f, x - 1, y + 3), (Rgb{0, 0, 0}));  // the cell before: a blank
}

TEST(Frame, TheCursorBlinksOnItsScanLinesUntilHidden)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    const int x = host::cursor_column() * 8, y = host::cursor_row() * 16;
    const Rgb grey = {0xAA, 0xAA, 0xAA}, black = {0, 0, 0};
    struct Case {
        uint64_t frames;
        Rgb line_13;
    };
    // Mode 3's cursor covers scan lines 13 and 14; it shows for 16 frames of every 32.
    for (const Case c : {Case{0, grey}, Case{15, grey}, Case{16, black}, Case{32, grey}}) {
        // Setting the frame counter directly steps the blink without running the clock: 15 is the
        // last frame shown, 16 the first hidden, and 32 begins the next round.
        m.vga.frames = c.frames;
        const host::Frame f = host::render_frame(m);
        EXPECT_EQ(pixel(f, x + 4, y + 13), c.line_13) << c.frames;
        // The line just above the cursor stays black, which fixes where the cursor starts.
        EXPECT_EQ(pixel(f, x + 4, y + 12), black) << c.frames;
    }
    m.vga.frames = 0;
    hide_text_cursor();
    EXPECT_EQ(pixel(host::render_frame(m), x + 4, y + 13), black);
}

TEST(Frame, GraphicsComeFromVideoMemoryThroughTheDacWidenedToEightBits)
{
    host::reset_machine();
    set_graphics_mode(0x101);
    port_out8(0x3C8, 5);
    for (uint8_t c : {63, 32, 1}) {
        port_out8(0x3C9, c);
    }
    set_window_position(4);
    video_store(0xAFFF, 5);  // x 639, y 479
    const host::Frame f = host::render_frame(host::machine());
    ASSERT_EQ(f.height, 480);
    // Repeating the top bits below makes full brightness reach 255: 63 gives 252 + 3, 32 gives 128
    // + 2, and 1 gives 4 + 0.
    EXPECT_EQ(pixel(f, 639, 479), (Rgb{255, 130, 4}));  // (c << 2) | (c >> 4)
    EXPECT_EQ(pixel(f, 638, 479), (Rgb{0, 0, 0}));
}

TEST(Frame, AKeptFrameTakesAColourChangeOnlyWhereAPixelShowsTheEntry)
{
    host::reset_machine();
    set_graphics_mode(0x101);
    set_window_position(4);
    video_store(0xAFFF, 5);  // x 639, y 479
    host::KeptFrame kept;
    // The first update has no earlier picture to keep, so it must report a change.
    ASSERT_TRUE(host::update_frame(kept, host::machine()));
    auto set_entry = [](uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
        port_out8(0x3C8, entry);
        for (uint8_t c : {r, g, b}) {
            port_out8(0x3C9, c);
        }
    };
    set_entry(9, 63, 63, 63);  // no pixel shows entry 9
    // False tells the caller that the picture is the same as before, even though the DAC is not.
    EXPECT_FALSE(host::update_frame(kept, host::machine()));
    set_entry(5, 63, 0, 0);
    ASSERT_TRUE(host::update_frame(kept, host::machine()));
    EXPECT_EQ(pixel(kept.frame, 639, 479), (Rgb{255, 0, 0}));
    // The updated frame must equal one rendered from scratch, or the shortcut has missed a pixel.
    EXPECT_EQ(kept.frame.rgb, host::render_frame(host::machine()).rgb);
}

TEST(Frame, TheObserverSeesEveryRetraceStart)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    std::vector<uint64_t> starts;
    m.frame_observer = [&](const host::Machine& seen) { starts.push_back(seen.clock); };
    host::idle_until(MASTER_CLOCK_HZ);
    // Text mode's 70.087 Hz: frame 70 begins 0.9988 s after frame 0, just after power-on.
    ASSERT_EQ(starts.size(), 71u);
    // A tolerance of one clock over 70 frames means that rounding of the frame length must not add
    // up.
    EXPECT_NEAR(double(starts[70] - starts[0]), 70.0 * MASTER_CLOCK_HZ / 70.087, 1.0);
}

TEST(Frame, AWatchLooksOnceAtItsClock)
{
    host::reset_machine();
    std::vector<uint64_t> looks;
    host::watch_at(12345, [&](const host::Machine& seen) { looks.push_back(seen.clock); });
    // Runs on past 24,690, twice the watch's clock, so a watch that repeated would show up as
    // another look.
    host::idle_until(3 * 12345);
    host::watch_at(100, [&](const host::Machine& seen) { looks.push_back(seen.clock); });
    EXPECT_EQ(looks, (std::vector<uint64_t>{12345, 3 * 12345}));  // a past clock: at once
}

TEST(Frame, WritesAPngThatReadsBackTheSame)
{
    host::reset_machine();
    const host::Frame f = host::render_frame(host::machine());
    // An array and not a pointer to a literal, because mkdtemp writes the directory's real name
    // over the X's.
    char dir[] = "/tmp/frame_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/prompt.png";
    std::string error;
    ASSERT_TRUE(host::write_png(f, path, error)) << error;

    png_image image;
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // The format is chosen after the header is read and before the buffer is sized, since
    // PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> read(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
    // The file goes first, as rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(dir);
    EXPECT_EQ(int(image.width), f.width);
    EXPECT_EQ(int(image.height), f.height);
    EXPECT_EQ(read, f.rgb);
}

}  // namespace
