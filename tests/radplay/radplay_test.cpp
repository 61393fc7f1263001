/*
 * Builds small modules with one oddity or a known order list, or takes the theme, and checks what
 * the player reports about them. The guard tests go through play_and_watch, which plays a module
 * and returns its GuardLog, compared by guard, count and text. The run tests drive a ModuleRun
 * themselves: start_module, then one TickView from each play_tick, then stop_module. The grid test
 * plays nothing and reads patterns straight from the module's bytes.
 */
#include <gtest/gtest.h>

#include "apps/radplay/guard_log.h"
#include "apps/radplay/module_run.h"
#include "apps/radplay/pattern_grid.h"
#include "assets/assets.h"
#include "music/host/module_figures.h"
#include "tests/music/fixtures.h"

namespace music_test {
namespace {

using radplay::GuardHit;
using radplay::GuardLog;
using radplay::ModuleRun;
using radplay::SongPlace;

const std::vector<uint8_t> THEME(RadModule, RadModule + RAD_MODULE_SIZE);

// A line of notes on channel 0 that a module's tests can lean on: C#4 with instrument 1.
const Note C_SHARP_4 = {0, note_byte(4, 1), 0x10};

// Plays up to `ticks` ticks, or until the guard has acted, and returns what the log holds.
GuardLog play_and_watch(const std::vector<uint8_t>& module, uint32_t ticks)
{
    ModuleRun run;
    GuardLog log;
    // The log must be watching before start_module: some corrections are made at start-up and
    // would be missed.
    radplay::watch_guards(log, run);
    // EXPECT, because gtest's ASSERT returns without a value and so can't be used in a function
    // that returns a GuardLog.
    EXPECT_TRUE(radplay::start_module(run, module, {0, 0}, 0));
    // The loop goes on after a hit, which lets the count of a repeated correction build up.
    for (uint32_t t = 0; t < ticks; ++t) {
        radplay::play_tick(run);
    }
    radplay::stop_module(run);
    radplay::stop_watching_guards();
    return log;
}

TEST(RadplayGuards, EachCorrectionOnceWithWhereItActed)
{
    ModuleBuilder base;
    base.instruments = {{1, TUNE_INSTRUMENTS[0].second}};
    // A record is channel, note byte, instrument (high four bits) with effect (low four), and a
    // parameter if the effect isn't 0.
    base.patterns[0] = {{0, {C_SHARP_4}}, {63, {{1, 0x00, 0x0C, 40}}}};
    struct Case {
        const char* what;
        ModuleBuilder module;
        PlayerGuard guard;
        std::string text;
    };
    std::vector<Case> cases;
    // Every case changes its own copy of base, so the one hit expected later can come from that
    // change alone.
    auto add = [&](const char* what, PlayerGuard guard, std::string text, auto change) {
        ModuleBuilder b = base;
        change(b);
        cases.push_back({what, b, guard, text});
    };
    add("instrument 40 listed", PlayerGuard::instrument_number,
        "at start-up: instrument number 40 in the list is above 31: its record is stepped over",
        [](ModuleBuilder& b) {
            b.instruments.push_back({40, {}});
        });
    add("entry 0 names pattern 40", PlayerGuard::order_pattern,
        "at start-up: order entry 0 names pattern 40, above 31: played as an empty pattern",
        [](ModuleBuilder& b) {
            b.orders = {40, 0};
        });
    add("entry 1 names pattern 33", PlayerGuard::order_pattern,
        "order entry 1 names pattern 33, above 31: played as an empty pattern",
        [](ModuleBuilder& b) {
            b.orders = {0, 33};
        });
    add("a jump past the list", PlayerGuard::order_jump_past,
        "order entry 1 jumps to position 5, past the order list: play goes on at position 0",
        [](ModuleBuilder& b) {
            // The top bit marks a jump and the rest is its target: 0x85 goes to position 5, in a
            // list of two.
            b.orders = {0, 0x85};
        });
    add("jumps in a circle", PlayerGuard::order_jump_circle,
        "order entry 2 is one of jumps that lead only to each other (3 followed): play gives up "
        "on an empty pattern",
        [](ModuleBuilder& b) {
            // Entry 1 jumps to 2 and entry 2 back to 1. Three jumps from entry 1 lead to 2, 1, 2,
            // hence the entry 2 in the text.
            b.orders = {0, 0x82, 0x81};
        });
    add("channel 12", PlayerGuard::channel,
        "order 0 (pattern 0), line 5: a note record for channel 12, above 8, is ignored",
        [](ModuleBuilder& b) {
            b.patterns[0].insert(b.patterns[0].begin() + 1, {5, {{12, 0x21, 0x10}}});
        });
    add("note 13 struck", PlayerGuard::note,
        "order 0 (pattern 0), line 7, channel 3: note 13 is struck, which has no pitch: keyed "
        "off and not on again",
        [](ModuleBuilder& b) {
            b.patterns[0].insert(b.patterns[0].begin() + 1, {7, {{3, 0x3D, 0x10}}});
        });
    // C#4 is pitch 1397; 127 a tick takes it past 2751 on the 11th tick, in line 3 at speed 3.
    add("a portamento past the top", PlayerGuard::pitch,
        "order 0 (pattern 0), line 3, channel 0: a slide takes the pitch to 2794, beyond "
        "0-2751: written at the end of the chip's range",
        [](ModuleBuilder& b) {
            b.patterns[0] = {{0, {{0, note_byte(4, 1), 0x11, 127}}},
                             {1, {{0, 0, 0x01, 127}}},
                             {2, {{0, 0, 0x01, 127}}},
                             {3, {{0, 0, 0x01, 127}}}};
        });
    add("a portamento below 0", PlayerGuard::pitch,
        "order 0 (pattern 0), line 0, channel 0: a slide takes the pitch to -17, beyond 0-2751: "
        "written at the end of the chip's range",
        [](ModuleBuilder& b) {
            // With steps of 30, the pitch stood at 13 before the slide that reports -17.
            b.patterns[0] = {{0, {{0, note_byte(0, 2), 0x12, 30}}}};
        });
    for (const Case& c : cases) {
        // 576 ticks are three patterns of 64 lines at speed 3, enough to reach order entry 1,
        // which starts on tick 193.
        const GuardLog log = play_and_watch(c.module.build(), 3 * 64 * 3);
        ASSERT_EQ(log.hits.size(), 1u) << c.what;
        const GuardHit& hit = log.hits[0];
        EXPECT_EQ(hit.guard, c.guard) << c.what;
        // Only the start is compared, as a correction made more than once has its count added to
        // the text.
        EXPECT_EQ(radplay::describe(hit).substr(0, c.text.size()), c.text) << c.what;
    }
}

TEST(RadplayGuards, APatternRunningPastTheEnd)
{
    ModuleBuilder b;
    b.patterns[0] = {{0, {C_SHARP_4}}};
    std::vector<uint8_t> module = b.build();
    // The last four bytes are the pattern's single line: line number, channel, note, instrument
    // with effect. Clearing the top bit of the first makes the reader look for another line at
    // offset module.size().
    module[module.size() - 4] &= 0x7F;  // the line is no longer the pattern's last
    const GuardLog log = play_and_watch(module, 10);
    ASSERT_EQ(log.hits.size(), 1u);
    EXPECT_EQ(
        radplay::describe(log.hits[0]),
        "order 0 (pattern 0), line 0: the pattern's data runs past the module's end (offset " +
            std::to_string(module.size()) + "): the pattern ends there");
}

TEST(RadplayGuards, CountedEachTimeReportedOnce)
{
    ModuleBuilder b;
    // Two bad records a pass over three passes make the count of 6; value and tick stay those of
    // the first, channel 12 on tick 1.
    b.patterns[0] = {{0, {{12, 0x21, 0x10}}}, {63, {{11, 0x21, 0x10}}}};
    const GuardLog log = play_and_watch(b.build(), 3 * 64 * 3);  // three passes
    ASSERT_EQ(log.hits.size(), 1u);
    EXPECT_EQ(log.hits[0].count, 6u);
    EXPECT_EQ(log.hits[0].value, 12);
    EXPECT_EQ(log.hits[0].tick, 1u);
    EXPECT_NE(radplay::describe(log.hits[0]).find("(6 times)"), std::string::npos);
}

TEST(RadplayRun, FollowsTheSongAndCountsPasses)
{
    // Order 0, then order 1 over and over through the jump back to it: the loop is at order 1.
    ModuleBuilder b;
    b.orders = {0, 1, 0x81};
    b.patterns[0] = {{0, {C_SHARP_4}}};
    b.patterns[1] = {{0, {{0, note_byte(3, 5), 0x00}}}};
    const std::vector<uint8_t> module = b.build();
    const std::optional<music_host::SongLoop> loop = music_host::find_loop(module);
    ASSERT_TRUE(loop);
    // 384 ticks run from the song's start through both orders, although the loop itself returns to
    // order 1.
    EXPECT_EQ(loop->ticks, 2u * 64 * 3);
    EXPECT_EQ(loop->order, 1);
    ModuleRun run;
    ASSERT_TRUE(radplay::start_module(run, module, {loop->order, loop->line}, 0));
    // The first tick's sample serves as the offset for the later ones. The module is then started
    // again so that the loop below sees tick 1.
    const double first = double(radplay::play_tick(run).sample);
    ASSERT_TRUE(radplay::start_module(run, module, {loop->order, loop->line}, 0));
    for (uint32_t t = 1; t <= 4 * 64 * 3; ++t) {
        const radplay::TickView view = radplay::play_tick(run);
        ASSERT_EQ(view.tick, t);
        const uint32_t line_tick = (t - 1) / 3;  // speed 3
        EXPECT_EQ(view.place.order, line_tick < 64 ? 0 : 1) << t;
        EXPECT_EQ(view.place.line, line_tick % 64) << t;
        EXPECT_EQ(view.pattern, line_tick < 64 ? 0 : 1) << t;
        // A pass is counted at each return to order 1: line_tick 128 gives 1 and 192 gives 2.
        EXPECT_EQ(view.passes, line_tick < 128 ? 0u : line_tick / 64 - 1) << t;
        // A tick every 23,863 timer counts: 994.3 of the chip's samples.
        EXPECT_NEAR(double(view.sample), (t - 1) * 23863.0 * 12 / 288 + first, 1.0) << t;
    }
    radplay::stop_module(run);
}

TEST(RadplayRun, MovesToAnOrderEntryOnTheNextTick)
{
    ModuleRun run;
    ASSERT_TRUE(radplay::start_module(run, THEME, {0, 0}, 0));
    for (int t = 0; t < 40; ++t) {
        radplay::play_tick(run);
    }
    radplay::move_to_order(run, 5);
    radplay::TickView view = radplay::play_tick(run);
    EXPECT_EQ(view.place, (SongPlace{5, 0}));
    // Entry and pattern numbers differ here, so a mix-up of the two would show.
    EXPECT_EQ(view.pattern, 1);  // the theme's order list: 2, 1, 0, 3, 2, 1, ...
    radplay::move_to_order(run, 0);
    view = radplay::play_tick(run);
    EXPECT_EQ(view.place, (SongPlace{0, 0}));
    EXPECT_EQ(view.pattern, 2);
    EXPECT_EQ(radplay::pattern_orders(run).size(), 16u);
    radplay::stop_module(run);
}

TEST(RadplayRun, RefusesWhatThePlayerRefuses)
{
    ModuleRun run;
    std::vector<uint8_t> module = THEME;
    // The unchanged theme starts in the test above, so this byte alone causes the refusal.
    module[16] = 0x11;
    EXPECT_FALSE(radplay::start_module(run, module, {0, 0}, 0));
}

TEST(PatternGrid, ThePatternAsATrackerShowsIt)
{
    ModuleBuilder b;
    // The note byte's top bit adds 16 to the instrument: 16 + 1 is the 17 expected below.
    b.patterns[3] = {{0, {{0, 0x80 | note_byte(4, 1), 0x10}, {8, 0x0F, 0x00}}},
                     {2, {{4, 0x00, 0x0C, 0x28}, {12, 0x21, 0x10}}},
                     {63, {{1, 0x3D, 0x2F, 3}}}};
    b.orders = {3};
    const radplay::PatternGrid grid = radplay::read_pattern_grid(b.build(), 3);
    EXPECT_EQ(radplay::cell_text(grid[0][0], true), "C#4 17 ...");
    EXPECT_EQ(radplay::cell_text(grid[0][8], true), "--- .. ...");
    EXPECT_EQ(radplay::cell_text(grid[2][4], false), "... C28");
    EXPECT_EQ(radplay::cell_text(grid[63][1], true), "?13  2 F03");
    EXPECT_FALSE(grid[1][0].present);
    // The record for channel 12 must be dropped, not wrapped round the nine columns into 12 - 9 =
    // 3.
    EXPECT_FALSE(grid[2][3].present);
    // Pattern 0 was given no lines, and reads as an empty grid.
    EXPECT_FALSE(radplay::read_pattern_grid(b.build(), 0)[0][0].present);
}

}  // namespace
}  // namespace music_test
