/*
 * Runs the credits screen once on the recording PC and checks the calls it left behind: one font
 * load, the blanked cells, one cursor move and one printed string.
 */
#include "display/credits_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/assets.h"
#include "tests/display/fake_pc.h"

namespace {

TEST(ShowCredits, LoadsAllButTheLastGlyphBlanksEveryCellAndPrintsAtRow10Column20)
{
    fake::reset();
    show_credits();
    const fake::Pc& m = fake::pc();
    ASSERT_EQ(m.font_loads.size(), 1u);
    const fake::Pc::FontLoad& font = m.font_loads[0];
    EXPECT_EQ(font.glyphs, TextFont);
    // Starting at code 0, 255 glyphs reach code 254, so code 255 is not loaded.
    EXPECT_EQ(font.count, 255);
    EXPECT_EQ(font.first_code, 0);
    EXPECT_EQ(font.block, 0);
    EXPECT_EQ(font.bytes_per_glyph, 16);
    // 2,000 cells are a text screen of 80 by 25.
    EXPECT_EQ(m.put_chars.size(), 2000u);
    EXPECT_TRUE(
        std::all_of(m.put_chars.begin(), m.put_chars.end(), [](uint8_t c) { return c == 0; }));
    ASSERT_EQ(m.cursor_moves.size(), 1u);
    EXPECT_EQ(m.cursor_moves[0], std::make_pair(uint8_t{10}, uint8_t{20}));
    ASSERT_EQ(m.put_strings.size(), 1u);
    EXPECT_EQ(m.put_strings[0], reinterpret_cast<const char*>(CreditsMessage));
}

}  // namespace
