#include "display/palette_fader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/display/fake_pc.h"

namespace {

Palette ramp()
{
    Palette p;
    for (int i = 0; i < 768; ++i) {
        p.rgb[i] = static_cast<uint8_t>(i % 64);
    }
    return p;
}

bool same(const Palette& a, const Palette& b)
{
    return std::memcmp(a.rgb, b.rgb, 768) == 0;
}

bool black(const Palette& p)
{
    return std::all_of(std::begin(p.rgb), std::end(p.rgb), [](uint8_t c) { return c == 0; });
}

// Every upload starts right at a retrace, three retraces after the one before.
void expect_paced(const std::vector<fake::Upload>& uploads)
{
    for (size_t i = 0; i < uploads.size(); ++i) {
        EXPECT_TRUE(uploads[i].in_retrace) << "upload " << i;
        EXPECT_EQ(uploads[i].retraces, 3 * (i + 1)) << "upload " << i;
    }
}

class Fades : public testing::TestWithParam<bool> {};

TEST_P(Fades, OutIs64UploadsEndingBlackInIs65EndingAtTheSource)
{
    fake::reset();
    Palette source = GetParam() ? ramp() : Palette{};
    const Palette before = source;

    fade_out(source);
    const fake::Pc& m = fake::pc();
    ASSERT_EQ(m.uploads.size(), 64u);
    EXPECT_EQ(m.retraces, 192u);
    expect_paced(m.uploads);
    EXPECT_TRUE(same(m.uploads.front().colours, source));
    EXPECT_TRUE(black(m.uploads.back().colours));
    EXPECT_TRUE(black(m.dac_colours()));

    fake::reset();
    fade_in(source);
    const fake::Pc& n = fake::pc();
    ASSERT_EQ(n.uploads.size(), 65u);
    EXPECT_EQ(n.retraces, 195u);
    expect_paced(n.uploads);
    EXPECT_TRUE(black(n.uploads.front().colours));
    EXPECT_TRUE(same(n.dac_colours(), source));

    EXPECT_TRUE(same(source, before));
}

INSTANTIATE_TEST_SUITE_P(BlackAndRamp, Fades, testing::Values(false, true));

TEST(SetFadedPalette, ScalesEveryComponentByLevelOver64RoundingDown)
{
    struct Case {
        uint8_t level;
        int (*expected)(int c);
    };
    const Case cases[] = {
        {64, [](int c) { return c; }},     {63, [](int c) { return c == 0 ? 0 : c - 1; }},
        {32, [](int c) { return c / 2; }}, {1, [](int) { return 0; }},
        {0, [](int) { return 0; }},
    };
    const Palette source = ramp();
    for (const Case& k : cases) {
        fake::reset();
        set_faded_palette(source, k.level);
        const Palette& shown = fake::pc().uploads.at(0).colours;
        for (int i = 0; i < 768; ++i) {
            ASSERT_EQ(shown.rgb[i], k.expected(source.rgb[i]))
                << "level " << int{k.level} << " component " << i;
        }
        EXPECT_TRUE(same(faded_palette, shown));
    }
}

TEST(WaitRetrace, WaitsOutARetraceInProgress)
{
    fake::reset();  // the first status reads land inside a retrace
    wait_retrace();
    EXPECT_EQ(fake::pc().retraces, 1u);
    EXPECT_EQ(fake::pc().status_reads, fake::FRAME_READS + 1);
}

TEST(ReadPalette, CopiesTheDac)
{
    fake::reset();
    const Palette colours = ramp();
    std::memcpy(fake::pc().dac, colours.rgb, 768);
    Palette read{};
    read_palette(read);
    EXPECT_TRUE(same(read, colours));
}

}  // namespace
