/*
 * Checks on which tick the player reads each line and which order entry and line it goes to next.
 * Tests build a module, start it, and mostly read the result from struck_channels, where the
 * channel number tells which line or record was played. Each call of run_ticks counts its ticks
 * from 0 again while the player carries on from where it stood. Where the writes cannot show the
 * position, player_state is read directly.
 */
#include "music/line_sequencing.h"

#include <gtest/gtest.h>

#include "music/player_state.h"
#include "tests/music/fixtures.h"

namespace music_test {
namespace {

// A struck note without instrument on a channel: 0xB0 + ch, 0xA0 + ch, 0xB0 + ch.
Note strike(uint8_t channel)
{
    // 0x19 is octave 1, note 9. Command 0 names no instrument and no effect, so the record has no
    // parameter byte.
    return {channel, 0x19, 0x00};
}
Note effect(uint8_t channel, uint8_t effect, uint8_t parameter)
{
    return {channel, 0x00, effect, parameter};
}

// Ticks on which a line played a note, and which channels sounded on each.
std::map<int, std::vector<int>> struck_channels(int ticks)
{
    std::map<int, std::vector<int>> struck;
    const auto writes = run_ticks(ticks);
    for (int t = 0; t < ticks; ++t) {
        for (const ChipWrite& w : writes[t]) {
            // A strike writes 0xB0 + ch twice but 0xA0 + ch once, so this range gives one entry
            // per note, in the order played. A tick without a strike gets no key.
            if (w.reg >= 0xA0 && w.reg <= 0xA8) {
                struck[t].push_back(w.reg - 0xA0);
            }
        }
    }
    return struck;
}

std::vector<int> keys(const std::map<int, std::vector<int>>& m)
{
    std::vector<int> k;
    for (const auto& [key, value] : m) {
        k.push_back(key);
    }
    return k;
}

std::vector<Line> swing_pattern(uint8_t speed_channel)
{
    std::vector<Line> lines;
    for (uint8_t l = 0; l < 64; ++l) {
        lines.push_back({l, {strike(0), effect(speed_channel, 0xF, l % 2 ? 4 : 3)}});
    }
    return lines;
}

TEST(PlayerTick, SwingSpeedsPutLinesThreeAndFourTicksApart)
{
    host::reset_machine();
    ModuleBuilder b;
    b.orders = {0, 1};
    b.patterns[0] = swing_pattern(6);
    b.patterns[1] = swing_pattern(7);
    const std::vector<uint8_t> module = b.build();
    ASSERT_TRUE(start(module));
    std::vector<int> expected;
    for (int line = 0, tick = 0; line <= 128; tick += line % 2 ? 4 : 3, ++line) {
        expected.push_back(tick);
    }
    ASSERT_EQ(expected[63], 220);
    ASSERT_EQ(expected[64], 224);
    ASSERT_EQ(expected[128], 448);
    const std::vector<int> ticks = ticks_with_writes(221);
    EXPECT_EQ(ticks, std::vector<int>(expected.begin(), expected.begin() + 64));
    EXPECT_EQ(player_state.order_pos, 1);  // stepped by line 63's tick
    EXPECT_EQ(player_state.line, 0);
    run_ticks(448 - 221);
    EXPECT_EQ(player_state.order_pos, 0);
    EXPECT_EQ(ticks_with_writes(1), std::vector<int>{0});  // tick 448: line 0 again
}

TEST(PlayerTick, SpeedZeroIs256TicksALine)
{
    host::reset_machine();
    ModuleBuilder b;
    // The low bits of flags are the starting speed: the builder's default gives 3, this gives 0.
    b.flags = 0x00;
    b.patterns[0] = {{0, {strike(0)}}, {1, {strike(1)}}};
    const std::vector<uint8_t> module = b.build();
    ASSERT_TRUE(start(module));
    // 300 ticks reach the second line but not a third, which would come on tick 512.
    EXPECT_EQ(keys(struck_channels(300)), (std::vector<int>{0, 256}));
}

TEST(PlayerTick, BreakWithSpeedZeroPlaysTheNextLineOnTheNextTick)
{
    host::reset_machine();
    ModuleBuilder b;
    b.flags = 0x00;
    b.patterns[0] = {{0, {strike(0), effect(1, 0xD, 0)}}};
    const std::vector<uint8_t> module = b.build();
    ASSERT_TRUE(start(module));
    // The target of a break plays speed + 1 ticks later: 4 at speed 3, 1 at speed 0. The only
    // order entry leads back to this same line, which breaks again on every tick.
    EXPECT_EQ(keys(struck_channels(4)), (std::vector<int>{0, 1, 2, 3}));
}

// A per-line step acts on every tick of its line, the line tick included, and on no other:
// the next line tick clears it, whether or not that line has a record.
TEST(PlayerTick, PerLineStepsActOnEveryTickOfTheirLineOnly)
{
    struct Step {
        const char* what;
        Note record;  // on line 1, after a note struck on line 0
    };
    // The tone slide aims at octave 3 from a note struck in octave 1, so there is still pitch to
    // cover on each of the line's three ticks.
    const Step steps[] = {
        {"portamento up", effect(0, 0x1, 2)},
        {"portamento down", effect(0, 0x2, 2)},
        {"volume slide", effect(0, 0xA, 2)},
        {"tone slide to a new target", {0, note_byte(3, 9), 0x03, 1}},
    };
    for (const Step& step : steps) {
        reset_all();
        ModuleBuilder b;
        b.patterns[0] = {{0, {strike(0)}}, {1, {step.record}}};
        const std::vector<uint8_t> module = b.build();
        ASSERT_TRUE(start(module));
        const auto writes = run_ticks(13);
        std::vector<int> ticks;
        for (int t = 1; t < 13; ++t) {
            if (!writes[t].empty()) {
                ticks.push_back(t);
            }
        }
        // Speed 3: line 1 on ticks 3 to 5.
        EXPECT_EQ(ticks, (std::vector<int>{3, 4, 5})) << step.what;
    }
}

// One module of up to three patterns, played in order. Lines strike different channels, so the
// expected map shows which of them were reached and when.
struct BreakCase {
    const char* what;
    std::vector<Note> break_line;            // line 0 of pattern 0
    std::vector<Line> next_pattern;          // pattern 1, order entry 1; empty = no data
    std::map<int, std::vector<int>> struck;  // within 220 ticks, speed 3
    // Pattern 2, order entry 2, whose bytes follow pattern 1's.
    std::vector<Line> after = {{0, {strike(8)}}};
};

class PatternBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(PatternBreak, ResumesWhereTheNextPatternHasTheLine)
{
    const BreakCase& c = GetParam();
    host::reset_machine();
    ModuleBuilder b;
    b.orders = {0, 1, 2};
    b.patterns[0] = {{0, c.break_line}};
    // Without this entry the pattern's table word stays 0, which is how a pattern without data
    // looks.
    if (!c.next_pattern.empty()) {
        b.patterns[1] = c.next_pattern;
    }
    b.patterns[2] = c.after;
    const std::vector<uint8_t> module = b.build();
    ASSERT_TRUE(start(module));
    EXPECT_EQ(struck_channels(220), c.struck);
}

// With speed 3, a break on tick 0 to line t plays line t on tick 4, then a line every 3 ticks.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternBreak,
    ::testing::Values(BreakCase{"on the third record",
                                {strike(0), strike(1), {2, 0x19, 0x0D, 5}, strike(3)},
                                {{4, {strike(4)}}, {5, {strike(5)}}, {6, {strike(6)}}},
                                {{0, {0, 1, 2}}, {4, {5}}, {7, {6}}, {181, {8}}}},
                      BreakCase{"to a line with no record",
                                {effect(0, 0xD, 5)},
                                {{3, {strike(3)}}, {8, {strike(4)}}},
                                {{13, {4}}, {181, {8}}}},
                      BreakCase{"past the last record",
                                {effect(0, 0xD, 10)},
                                {{0, {strike(0)}}, {3, {strike(3)}}},
                                {{4 + 54 * 3, {8}}}},
                      // The search stops at the last record: the next pattern's bytes, with
                      // a line past the target, are not taken for this one's.
                      BreakCase{"past the last record, a later line in the next pattern",
                                {effect(0, 0xD, 10)},
                                {{0, {strike(0)}}, {3, {strike(3)}}},
                                {},
                                {{20, {strike(7)}}}},
                      BreakCase{"into an empty pattern", {effect(0, 0xD, 60)}, {}, {{16, {8}}}},
                      BreakCase{"twice on one line",
                                {effect(0, 0xD, 5), effect(1, 0xD, 9)},
                                {{5, {strike(5)}}, {9, {strike(6)}}},
                                {{4, {5}}, {16, {6}}, {181, {8}}}},
                      BreakCase{"to line 64 or more is ignored",
                                {effect(0, 0xD, 64), strike(1)},
                                {{0, {strike(2)}}},
                                {{0, {1}}, {192, {2}}}}),
    [](const auto& info) {
        // googletest accepts only letters, digits and underscores in a test name, and the names
        // must still differ once the other characters are replaced.
        std::string name = info.param.what;
        for (char& ch : name) {
            // The cast is needed because isalnum is undefined for a negative char.
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(PlayerTick, PatternEndingOnLine40IsSilentToLine63)
{
    host::reset_machine();
    ModuleBuilder b;
    // Speed 1 makes tick and line numbers the same.
    b.flags = 0x01;
    b.orders = {0, 1};
    b.patterns[0] = {{0, {strike(0)}}, {40, {strike(1)}}};
    b.patterns[1] = {{0, {strike(2)}}};
    const std::vector<uint8_t> module = b.build();
    ASSERT_TRUE(start(module));
    EXPECT_EQ(struck_channels(41), (std::map<int, std::vector<int>>{{0, {0}}, {40, {1}}}));
    EXPECT_EQ(player_state.line_ptr, 0);
    EXPECT_EQ(struck_channels(24), (std::map<int, std::vector<int>>{{23, {2}}}));  // tick 64
}

struct OrderCase {
    const char* what;
    std::vector<uint8_t> orders;
    std::vector<uint16_t> positions;  // order_pos after each next_order
    std::vector<int> patterns;        // the pattern it points at, -1 for none
};

// Calls next_order directly, without ticks. The player starts on entry 0, so the first step goes
// to entry 1. An entry of 0x80 + n jumps to entry n: in {0, 0x82, 0x83, 1} the step from 0 passes
// entries 1 and 2 and stops on 3.
TEST(NextOrder, FollowsTheOrderList)
{
    const std::vector<OrderCase> cases = {
        {"jump back to the start", {0, 1, 0x80}, {1, 0, 1, 0}, {1, 0, 1, 0}},
        {"one entry", {1}, {0, 0}, {1, 1}},
        {"wraps after the last", {0, 1, 2}, {1, 2, 0}, {1, -1, 0}},
        {"jump through a jump", {0, 0x82, 0x83, 1}, {3, 0, 3}, {1, 0, 1}},
        // Not in the format; guarded so that every step ends inside the module.
        {"jumps that only lead to each other", {0, 0x82, 0x81}, {2, 0}, {-1, 0}},
        {"jump past the list", {1, 0x85}, {0, 0}, {1, 1}},
        {"pattern above 31", {0, 40, 0x7F}, {1, 2, 0}, {-1, -1, 0}},
    };
    for (const OrderCase& c : cases) {
        host::reset_machine();
        ModuleBuilder b;
        b.orders = c.orders;
        b.patterns[0] = {{0, {strike(0)}}};
        b.patterns[1] = {{0, {strike(1)}}};
        const std::vector<uint8_t> module = b.build();
        ASSERT_TRUE(start(module)) << c.what;
        const uint16_t table = player_state.pattern_table;
        for (size_t i = 0; i < c.positions.size(); ++i) {
            const bool has_data = next_order();
            EXPECT_EQ(player_state.order_pos, c.positions[i]) << c.what << " step " << i;
            // The expected pointer comes from the module's own table, low byte first, so it holds
            // wherever the builder placed the pattern; -1 stands for pointer 0.
            const int expected = c.patterns[i] < 0 ? 0
                                                   : module[table + 2 * c.patterns[i]] |
                                                         module[table + 2 * c.patterns[i] + 1] << 8;
            EXPECT_EQ(player_state.line_ptr, expected) << c.what << " step " << i;
            EXPECT_EQ(has_data, expected != 0) << c.what << " step " << i;
        }
    }
}

TEST(PlayerTick, StopsAtTheModulesEnd)
{
    ModuleBuilder b;
    b.orders = {0, 1};
    b.patterns[0] = {{0, {strike(0), strike(1)}}, {1, {strike(2)}}};
    const std::vector<uint8_t> whole = b.build();
    const size_t table = whole.size() - 11 - 64;
    struct Case {
        const char* what;
        std::vector<uint8_t> module;
        std::map<int, std::vector<int>> struck;
    };
    std::vector<Case> cases;
    for (size_t cut : {1, 2, 4, 5, 7, 8}) {
        cases.push_back({"cut", {whole.begin(), whole.end() - cut}, {}});
    }
    cases[0].struck = {{0, {0, 1}}};  // the second line's record lacks a byte
    cases[1].struck = {{0, {0, 1}}};
    cases[2].struck = {{0, {0, 1}}};  // the module ends right after line 0
    cases[3].struck = {{0, {0}}};
    cases[4].struck = {{0, {0}}};  // line 0's second record lacks its last byte
    std::vector<uint8_t> far = whole;
    // The word becomes 0xFFF0, far beyond this 97-byte module.
    far[table] = 0xF0;
    far[table + 1] = 0xFF;
    cases.push_back({"pattern table word past the end", far, {}});
    for (const Case& c : cases) {
        host::reset_machine();
        ASSERT_TRUE(start(c.module)) << c.what << " " << c.module.size();
        // 200 ticks run past pattern 0's 192 into pattern 1, which has no data, so no strike is
        // heard twice.
        EXPECT_EQ(struck_channels(200), c.struck) << c.what << " " << c.module.size();
    }
}

}  // namespace
}  // namespace music_test
