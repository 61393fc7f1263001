// The fader on the virtual PC: its DAC, its retraces at 70 Hz, and the trace of the ports.
#include "display/palette_fader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Components run through 0 to 63, the DAC's 6-bit range, twelve times over, so each possible value
// is scaled in a test that uses the ramp.
Palette ramp()
{
    Palette p;
    for (int i = 0; i < 768; ++i) {
        p.rgb[i] = static_cast<uint8_t>(i % 64);
    }
    return p;
}

Bytes bytes(const Palette& p)
{
    return Bytes(p.rgb, p.rgb + 768);
}
Bytes dac()
{
    return Bytes(host::machine().vga.dac, host::machine().vga.dac + 768);
}

struct Upload {
    Bytes colours;
    uint32_t retraces;  // retrace starts that the status reads saw since the one before
    bool in_retrace;    // the last status read before it showed the retrace bit
};

// The uploads in the trace: 0 to 0x3C8, then 768 components to 0x3C9.
std::vector<Upload> uploads()
{
    std::vector<Upload> found;
    bool retrace = true;  // a retrace in progress at the start is not a start
    uint32_t starts = 0;
    for (const host::TraceEntry& e : host::machine().trace) {
        if (e.event == host::Event::PortIn8 && e.port == 0x3DA) {
            const bool now = e.value & 0x08;
            // A start is a change of the bit from clear to set between two status reads: the
            // values 8, 0, 8, 8, 0, 8 hold two starts, because the first 8 may belong to a retrace
            // already under way.
            starts += now && !retrace;
            retrace = now;
        } else if (e.event == host::Event::PortOut8 && e.port == 0x3C8 && e.value == 0) {
            found.push_back({{}, starts, retrace});
            starts = 0;
        } else if (e.event == host::Event::PortOut8 && e.port == 0x3C9 && !found.empty()) {
            // Components seen before the first index write of 0 belong to no upload and are left
            // out.
            found.back().colours.push_back(static_cast<uint8_t>(e.value));
        }
    }
    return found;
}

// A fade as the tests expect it: levels is its number of uploads, and black_first tells a fade in,
// which begins at black, from a fade out, which ends there. Fading out needs no level 0, since at
// level 1 even the brightest component gives 63 * 1 / 64 = 0. Fading in has to show both 0 and 64,
// hence 65.
struct Fade {
    const char* what;
    void (*fade)(const Palette&);
    size_t levels;
    bool black_first;
};

// The parameter picks the source palette: true for the ramp, false for all black, where both ends
// of a fade look alike and the count and timing of the uploads are what is left to check.
class Fades : public testing::TestWithParam<bool> {};

TEST_P(Fades, ThreeRetracesALevelFromTheSourceOrBlackToBlackOrTheSource)
{
    const Fade fades[] = {{"out", fade_out, 64, false}, {"in", fade_in, 65, true}};
    const Palette source = GetParam() ? ramp() : Palette{};
    for (const Fade& f : fades) {
        host::reset_machine();
        const uint64_t frames_before = host::machine().vga.frames;
        const Palette copy = source;
        f.fade(copy);

        const std::vector<Upload> found = uploads();
        // This must stop the test on failure, as front() below needs at least one upload.
        ASSERT_EQ(found.size(), f.levels) << f.what;
        // Three frames a level make 192 for the fade out and 195 for the fade in.
        EXPECT_EQ(host::machine().vga.frames - frames_before, 3 * f.levels) << f.what;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].retraces, 3u) << f.what << " upload " << i;
            EXPECT_TRUE(found[i].in_retrace) << f.what << " upload " << i;
            ASSERT_EQ(found[i].colours.size(), 768u);
        }
        const Bytes black(768, 0);
        EXPECT_EQ(found.front().colours, f.black_first ? black : bytes(source)) << f.what;
        EXPECT_EQ(dac(), f.black_first ? bytes(source) : black) << f.what;
        // The fade must leave its argument as it was; scaling it in place would lose the colours
        // for a later fade in.
        EXPECT_EQ(bytes(copy), bytes(source)) << f.what;
    }
}

INSTANTIATE_TEST_SUITE_P(BlackAndRamp, Fades, testing::Bool());

// Each upload of a fade is the source at its level: 64 down to 1, or 0 up to 64, each once.
TEST(FadeLevels, UploadEveryLevelInTurn)
{
    const Palette source = ramp();
    const Fade fades[] = {{"out", fade_out, 64, false}, {"in", fade_in, 65, true}};
    for (const Fade& f : fades) {
        host::reset_machine();
        f.fade(source);
        const std::vector<Upload> found = uploads();
        ASSERT_EQ(found.size(), f.levels) << f.what;
        for (size_t i = 0; i < found.size(); ++i) {
            const int level = f.black_first ? int(i) : 64 - int(i);
            Bytes scaled(768);
            for (int k = 0; k < 768; ++k) {
                // The product is formed as an int, so 63 * 64 does not overflow, and the division
                // drops the fraction: 63 at level 32 gives 31.
                scaled[k] = static_cast<uint8_t>(source.rgb[k] * level / 64);
            }
            EXPECT_EQ(found[i].colours, scaled) << f.what << " upload " << i << ", level " << level;
        }
    }
}

TEST(SetFadedPalette, ScalesEveryComponentByLevelOver64RoundingDown)
{
    struct Case {
        uint8_t level;
        // The results are written out per level and not with the fader's formula. At level 63, c *
        // 63 / 64 falls short of c by less than one, so every c from 1 to 63 rounds down to c - 1.
        int (*expected)(int c);
    };
    const Case cases[] = {
        {64, [](int c) { return c; }},     {63, [](int c) { return c == 0 ? 0 : c - 1; }},
        {32, [](int c) { return c / 2; }}, {1, [](int) { return 0; }},
        {0, [](int) { return 0; }},
    };
    const Palette source = ramp();
    for (const Case& k : cases) {
        host::reset_machine();
        set_faded_palette(source, k.level);
        const Bytes shown = dac();
        for (int i = 0; i < 768; ++i) {
            ASSERT_EQ(shown[i], k.expected(source.rgb[i]))
                << "level " << int{k.level} << " component " << i;
        }
        // faded_palette is shared state that must hold the same colours as the last upload.
        EXPECT_EQ(bytes(faded_palette), shown);
    }
}

TEST(FadeOutThenIn, PutsTheScreensColoursBack)
{
    host::reset_machine();
    const Bytes before = dac();
    // The colours have to be read before fade_out, which leaves the DAC black. The last level of
    // fade_in is 64 / 64, so the saved colours return without rounding loss.
    read_palette(saved_palette);
    EXPECT_EQ(bytes(saved_palette), before);
    fade_out(saved_palette);
    fade_in(saved_palette);
    EXPECT_EQ(dac(), before);
}

}  // namespace
