#include "display/text_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/assets.h"
#include "intro/intro.h"
#include "tests/display/fake_pc.h"

namespace {

constexpr uint32_t TEXT_WINDOW_BASE = uint32_t{TEXT_WINDOW_POSITION} * 65536;
constexpr uint8_t ESC = 0x01;
constexpr uint8_t ESC_BREAK = 0x81;
constexpr uint8_t A_MAKE = 0x1E;

// What the fake logs: a glyph is its stores, the two tick reads of a one-tick wait and the
// key read; a wait of n ticks is n + 1 tick reads.
const std::string GLYPH = "STTK";
std::string hold(int ticks)
{
    return std::string(ticks + 1, 'T');
}

void type(const std::string& text, std::vector<std::pair<uint32_t, uint8_t>> keys = {})
{
    fake::reset();
    fake::pc().keys = std::move(keys);
    pass_count = 0;
    type_text(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

// Screen position of the first pixel of each glyph typed.
std::vector<std::pair<uint32_t, uint32_t>> glyph_positions()
{
    std::vector<std::pair<uint32_t, uint32_t>> at;
    const auto& stores = fake::pc().stores;
    for (size_t i = 0; i < stores.size(); i += 180) {
        at.emplace_back(stores[i].linear % 640, stores[i].linear / 640);
    }
    return at;
}

TEST(GlyphCell, BandsAre19RowsApart)
{
    struct Case {
        uint8_t code;
        uint16_t column, row;
    };
    const Case cases[] = {
        {0x20, 0, 0},   {0x21, 10, 0},   {0x3F, 310, 0}, {0x40, 0, 19},
        {0x41, 10, 19}, {0x5F, 310, 19}, {0x61, 10, 38}, {0x7F, 310, 38},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyph_cell(c.code), c.row * 320 + c.column) << int{c.code};
    }
    EXPECT_EQ(glyph_cell(0x7F) + 17 * 320 + 9, 55 * 320 + 319);  // the sheet's last cell pixel
}

TEST(BlitGlyph, CopiesTenByEighteenBackgroundIncluded)
{
    fake::reset();
    fake::pc().window_position = TEXT_WINDOW_POSITION;
    blit_glyph(glyph_cell(0x41), TEXT_PEN_START);
    const fake::Pc& m = fake::pc();
    ASSERT_EQ(m.stores.size(), 180u);
    for (uint32_t row = 0; row < 18; ++row) {
        for (uint32_t column = 0; column < 10; ++column) {
            const fake::VideoStore& s = m.stores[row * 10 + column];
            EXPECT_EQ(s.linear, TEXT_WINDOW_BASE + TEXT_PEN_START + row * 640 + column);
            EXPECT_EQ(s.value, GlyphSheet[glyph_cell(0x41) + row * 320 + column]);
        }
    }
}

TEST(TypeText, PenStepsAlongTheLineToTheSecondLineAndBackAfterAPage)
{
    type(std::string(22, 'a') +
         "\x01"
         "b\x02"
         "c\x03");
    const auto at = glyph_positions();
    ASSERT_EQ(at.size(), 3u * 24);
    for (uint32_t i = 0; i < 22; ++i) {
        EXPECT_EQ(at[i], std::make_pair(412 + 10 * i, 210u));
    }
    EXPECT_EQ(at[22], std::make_pair(412u, 228u));  // offset 15,260
    EXPECT_EQ(at[23], std::make_pair(412u, 210u));  // offset 3,740
    EXPECT_EQ(at[24], std::make_pair(412u, 210u));  // the next pass starts at the first cell
}

TEST(TypeText, ThreePassesWithTheirHolds)
{
    struct Case {
        const char* what;
        std::string text;
        std::string pass;
    };
    const Case cases[] = {
        {"pages and passes",
         "ab\x02"
         "c\x03",
         GLYPH + GLYPH + hold(15) + GLYPH + hold(50)},
        {"other bytes are skipped",
         std::string("a\x05\x80\x00"
                     "b\x03",
                     6),
         GLYPH + GLYPH + hold(50)},
        {"the block's end ends a pass", "a", GLYPH + hold(50)},
        {"text after code 3 is never typed",
         "a\x03"
         "b",
         GLYPH + hold(50)},
    };
    for (const Case& c : cases) {
        type(c.text);
        EXPECT_EQ(fake::pc().log, "W" + c.pass + c.pass + c.pass) << c.what;
        EXPECT_EQ(pass_count, 2) << c.what;
    }
}

TEST(TypeText, EscIsSeenOnlyAsTheLastKeyAfterAGlyphAndItsTick)
{
    // "a", page hold over ticks 2..17, "b" whose key read comes at tick 20, then a pass hold.
    const std::string text =
        "a\x02"
        "b\x03";
    const std::string one_pass = GLYPH + hold(15) + GLYPH + hold(50);
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> keys;
        std::string log;
        uint16_t passes;
    };
    const Case cases[] = {
        {"held from the start", {{0, ESC}}, "W" + GLYPH, 0},
        {"pressed during the hold", {{5, ESC}}, "W" + GLYPH + hold(15) + GLYPH, 0},
        {"pressed and let go within the hold",
         {{5, ESC}, {9, ESC_BREAK}},
         "W" + one_pass + one_pass + one_pass,
         2},
        {"another key after it", {{5, ESC}, {9, A_MAKE}}, "W" + one_pass + one_pass + one_pass, 2},
        {"pressed in the second pass", {{80, ESC}}, "W" + one_pass + GLYPH + hold(15) + GLYPH, 1},
    };
    for (const Case& c : cases) {
        type(text, c.keys);
        EXPECT_EQ(fake::pc().log, c.log) << c.what;
        EXPECT_EQ(pass_count, c.passes) << c.what;
    }
}

TEST(RunTextWriter, TypesTheEmbeddedTextThreeTimes)
{
    fake::reset();
    pass_count = 0;
    run_text_writer();
    uint32_t glyphs = 0;
    for (uint32_t i = 0; i < GREETINGS_TEXT_SIZE; ++i) {
        glyphs += GreetingsText[i] >= 0x20 && GreetingsText[i] <= 0x7F;
    }
    EXPECT_EQ(fake::pc().key_reads, 3 * glyphs);
    EXPECT_EQ(fake::pc().window_moves.size(), 1u);
    EXPECT_EQ(pass_count, 2);
}

}  // namespace
