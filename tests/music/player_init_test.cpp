#include <gtest/gtest.h>

#include "music/line_sequencing.h"
#include "music/player_state.h"
#include "tests/music/fixtures.h"

namespace music_test {
namespace {

// The layout of the show's tune: a 36-byte description, its seven instruments, its order
// list, and pattern 2 where the tune has it.
ModuleBuilder tune_layout()
{
    ModuleBuilder b;
    b.flags = 0x83;
    b.description = std::string(36, 'd');
    b.instruments = TUNE_INSTRUMENTS;
    b.orders = {2, 1, 0, 3, 2, 1, 0, 3, 4, 5, 2, 1, 0, 3, 4, 5};
    b.patterns[2] = {{0, {{0, 0x19, 0xC0}}}};
    b.pattern_offsets[2] = 3799;
    return b;
}

void expect_unstarted(const PlayerState& s)
{
    const PlayerState fresh;
    EXPECT_EQ(s.module.data, nullptr);
    for (int n = 0; n < 31; ++n) {
        EXPECT_EQ(s.instrument_ptrs[n], 0) << n + 1;
    }
    EXPECT_EQ(s.speed, fresh.speed);
    EXPECT_EQ(s.order_count, fresh.order_count);
    EXPECT_EQ(s.order_list, fresh.order_list);
    EXPECT_EQ(s.pattern_table, fresh.pattern_table);
    EXPECT_EQ(s.line_ptr, fresh.line_ptr);
}

const std::vector<ChipWrite> PRIMING = [] {
    std::vector<ChipWrite> writes;
    for (int reg = 0x20; reg <= 0xF5; ++reg) {
        writes.push_back({static_cast<uint8_t>(reg), 0});
    }
    writes.push_back({0x01, 0x20});
    writes.push_back({0x08, 0x00});
    writes.push_back({0xBD, 0x00});
    return writes;
}();

TEST(PlayerInit, IndexesTheTuneLayout)
{
    reset_all();
    const std::vector<uint8_t> module = tune_layout().build();
    ASSERT_TRUE(player_init(module.data(), static_cast<uint32_t>(module.size())));
    EXPECT_EQ(chip_writes(), PRIMING);
    const PlayerState& s = player_state;
    EXPECT_EQ(s.module.data, module.data());
    EXPECT_EQ(s.speed, 3);
    EXPECT_EQ(s.order_count, 16);
    EXPECT_EQ(s.order_list, 141);
    EXPECT_EQ(s.pattern_table, 157);
    EXPECT_EQ(s.line_ptr, 3799);
    EXPECT_EQ(s.order_pos, 0);
    EXPECT_EQ(s.speed_countdown, 0);
    EXPECT_EQ(s.line, 0);
    const std::map<int, uint16_t> records = {{1, 56},   {2, 68},   {3, 80},  {5, 92},
                                             {11, 104}, {12, 116}, {17, 128}};
    for (int n = 1; n <= 31; ++n) {
        EXPECT_EQ(s.instrument_ptrs[n - 1], records.count(n) ? records.at(n) : 0) << n;
    }
    for (const ChannelState& c : s.channels) {
        EXPECT_EQ(c.tone_speed, 1);
        EXPECT_EQ(c.carrier_level | c.freq_low | c.freq_high | c.tone_target | c.tone_active |
                      c.porta_step | c.volume_step,
                  0);
    }
}

TEST(PlayerInit, RefusesWhatItCannotWalkAndChangesNothing)
{
    const std::vector<uint8_t> good = tune_layout().build();
    struct Case {
        const char* what;
        std::vector<uint8_t> module;
    };
    std::vector<Case> cases;
    auto changed = [&](const char* what, size_t at, uint8_t value) {
        std::vector<uint8_t> m = good;
        m[at] = value;
        cases.push_back({what, m});
    };
    changed("fourth byte not a space", 3, '!');
    changed("first byte", 0, 'r');
    changed("version 0x11", 16, 0x11);
    cases.push_back({"shorter than the header", {good.begin(), good.begin() + 17}});
    cases.push_back({"description without its zero byte", {good.begin(), good.begin() + 40}});
    cases.push_back({"instrument record cut short", {good.begin(), good.begin() + 100}});
    cases.push_back({"pattern table cut short", {good.begin(), good.begin() + 200}});
    changed("order count 0", 140, 0);
    for (const Case& c : cases) {
        reset_all();
        EXPECT_FALSE(player_init(c.module.data(), static_cast<uint32_t>(c.module.size())))
            << c.what;
        EXPECT_EQ(chip_writes(), PRIMING) << c.what;
        expect_unstarted(player_state);
        // Ticks without a module do nothing.
        player_tick();
        player_tick();
        EXPECT_EQ(chip_writes().size(), PRIMING.size()) << c.what;
        EXPECT_EQ(player_state.speed_countdown, 0) << c.what;
    }
}

TEST(PlayerInit, ReadsSpeedAndFindsTheInstrumentsWhateverTheFlags)
{
    struct Case {
        uint8_t flags;
        std::string description;
        uint16_t first_record;
    };
    for (const Case& c : std::vector<Case>{{0x83, std::string(36, 'x'), 56},
                                           {0x03, "", 19},
                                           {0xE3, std::string(36, 'x'), 56},
                                           {0xA3, "", 20},
                                           {0x80, "", 20},
                                           {0x00, "", 19}}) {
        reset_all();
        ModuleBuilder b;
        b.flags = c.flags;
        b.description = c.description;
        b.instruments = {{7, {}}};
        const std::vector<uint8_t> module = b.build();
        ASSERT_TRUE(start(module)) << int{c.flags};
        EXPECT_EQ(player_state.speed, c.flags & 0x1F) << int{c.flags};
        EXPECT_EQ(player_state.instrument_ptrs[6], c.first_record) << int{c.flags};
    }
}

TEST(PlayerInit, StepsOverInstrumentNumbersAboveThirtyOne)
{
    reset_all();
    ModuleBuilder b;
    b.instruments = {{200, {}}, {32, {}}, {31, {}}, {1, {}}, {1, {}}};
    const std::vector<uint8_t> module = b.build();
    ASSERT_TRUE(start(module));
    EXPECT_EQ(player_state.instrument_ptrs[30], 19 + 2 * 12);
    EXPECT_EQ(player_state.instrument_ptrs[0], 19 + 4 * 12);  // the later entry wins
}

TEST(PlayerInit, FirstOrderEntryThatNamesNoPatternPlaysAsEmpty)
{
    for (uint8_t entry : {0x80, 0x81, 32, 255}) {
        reset_all();
        ModuleBuilder b;
        b.orders = {entry, 0};
        b.patterns[0] = {{0, {{0, 0x19, 0x00}}}};
        const std::vector<uint8_t> module = b.build();
        ASSERT_TRUE(start(module));
        EXPECT_EQ(player_state.line_ptr, 0) << int{entry};
    }
}

}  // namespace
}  // namespace music_test
