#include <gtest/gtest.h>

#include <vector>

#include "platform/host/machine.h"
#include "platform/host/output_frames.h"

namespace {

// Text mode refreshes at 70 Hz; each one paints the screen's background (DAC entry 0) with its
// own number, so an output frame tells which refresh it shows.
std::vector<int> refreshes_shown(uint32_t retrace_hz, int refreshes)
{
    host::reset_machine();
    host::Machine& m = host::machine();
    m.vga.retrace_millihertz = retrace_hz * 1000;
    OutputFrames out;
    std::vector<int> shown;
    const FrameSink sink = [&](const std::vector<uint8_t>& rgb) {
        ASSERT_EQ(rgb.size(), size_t(OUTPUT_WIDTH) * OUTPUT_HEIGHT * 3);
        shown.push_back(rgb[0] >> 2);
    };
    for (int k = 0; k < refreshes; ++k) {
        m.clock = (k * MASTER_CLOCK_HZ + retrace_hz - 1) / retrace_hz;
        std::fill(m.vga.dac, m.vga.dac + 3, uint8_t(k));
        on_refresh(out, m, sink);
    }
    finish_output(out, m, sink);
    return shown;
}

TEST(OutputFrames, EachFrameShowsTheLastRefreshBeganAtOrBeforeItsTime)
{
    // 70 Hz into 60: frame n at n/60 s shows refresh floor(n * 70 / 60); one in seven dropped.
    const std::vector<int> shown = refreshes_shown(70, 15);
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(shown, expected);
}

TEST(OutputFrames, SixtyHertzPassesEveryRefreshOnce)
{
    const std::vector<int> shown = refreshes_shown(60, 10);
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(shown, expected);
}

TEST(OutputFrames, TextScreenStretchesFiveLinesIntoSix)
{
    host::Frame text;
    text.width = 640;
    text.height = 400;
    text.rgb.resize(640 * 400 * 3);
    for (int y = 0; y < 400; ++y) {
        std::fill_n(text.rgb.begin() + y * 640 * 3, 640 * 3, uint8_t(y % 251));
    }
    std::vector<uint8_t> rgb;
    frame_to_4x3(text, rgb);
    ASSERT_EQ(rgb.size(), size_t(640) * 480 * 3);
    const int expected_line[] = {0, 0, 1, 2, 3, 4, 5, 5, 6};
    for (int y = 0; y < 9; ++y) {
        EXPECT_EQ(rgb[y * 640 * 3 + 639 * 3], expected_line[y]) << "output line " << y;
    }
    EXPECT_EQ(rgb[479 * 640 * 3], 399 % 251);
}

}  // namespace
