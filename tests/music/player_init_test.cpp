/*
 * Checks what player_init accepts, refuses, indexes and leaves alone. For an accepted module it
 * stores offsets to the instruments, order list, pattern table and first line; a refused one still
 * resets the chip but leaves the player state as it was. The modules come from ModuleBuilder, some
 * cut short or altered by one byte, and have to outlive the ticks because the state points to
 * them. Player state carries over from one start to the next, and the tests of refusal and of
 * unnamed entries rely on that.
 */
#include <gtest/gtest.h>

#include <cstdlib>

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
    // The first order entry names pattern 2, so this is the offset line_ptr has to hold after
    // start-up.
    b.pattern_offsets[2] = 3799;
    return b;
}

// Every field of the two states alike.
void expect_same_state(const PlayerState& a, const PlayerState& b, const char* what)
{
    EXPECT_EQ(a.module.data, b.module.data) << what;
    EXPECT_EQ(a.module.size, b.module.size) << what;
    for (int n = 0; n < 31; ++n) {
        EXPECT_EQ(a.instrument_ptrs[n], b.instrument_ptrs[n]) << what << ": " << n + 1;
    }
    for (int ch = 0; ch < 9; ++ch) {
        const ChannelState& x = a.channels[ch];
        const ChannelState& y = b.channels[ch];
        EXPECT_TRUE(x.carrier_level == y.carrier_level && x.freq_low == y.freq_low &&
                    x.freq_high == y.freq_high && x.tone_speed == y.tone_speed &&
                    x.tone_target == y.tone_target && x.tone_active == y.tone_active &&
                    x.porta_step == y.porta_step && x.volume_step == y.volume_step)
            << what << ": channel " << ch;
    }
    EXPECT_TRUE(a.speed == b.speed && a.speed_countdown == b.speed_countdown &&
                a.order_count == b.order_count && a.order_list == b.order_list &&
                a.order_pos == b.order_pos && a.pattern_table == b.pattern_table &&
                a.line_ptr == b.line_ptr && a.line == b.line)
        << what;
}

// The chip writes of a start, in order: 0x20 to 0xF5 zeroed, waveform selection enabled through
// 0x01, then 0x08 and 0xBD cleared. That makes 214 + 3 = 217.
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
    host::reset_machine();
    const std::vector<uint8_t> module = tune_layout().build();
    ASSERT_TRUE(player_init(module.data(), static_cast<uint32_t>(module.size())));
    EXPECT_EQ(chip_writes(), PRIMING);
    const PlayerState& s = player_state;
    EXPECT_EQ(s.module.data, module.data());
    EXPECT_EQ(s.speed, 3);
    EXPECT_EQ(s.order_count, 16);
    // The header's 18 bytes, 36 of description and its zero fill 0 to 54. Seven instruments of 12
    // bytes reach 138, a zero closes their list at 139, the order count is at 140 and the orders
    // start at 141. Sixteen entries later comes the pattern table, at 157.
    EXPECT_EQ(s.order_list, 141);
    EXPECT_EQ(s.pattern_table, 157);
    EXPECT_EQ(s.line_ptr, 3799);
    EXPECT_EQ(s.order_pos, 0);
    EXPECT_EQ(s.speed_countdown, 0);
    EXPECT_EQ(s.line, 0);
    // An entry points at the first data byte, one past the instrument's number, so the first is 56
    // and the others follow 12 apart.
    const std::map<int, uint16_t> records = {{1, 56},   {2, 68},   {3, 80},  {5, 92},
                                             {11, 104}, {12, 116}, {17, 128}};
    for (int n = 1; n <= 31; ++n) {
        EXPECT_EQ(s.instrument_ptrs[n - 1], records.count(n) ? records.at(n) : 0) << n;
    }
    for (const ChannelState& c : s.channels) {
        EXPECT_EQ(c.tone_speed, 1);
        // The OR is 0 only if each of the seven fields is 0.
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
    // Each cut lands inside one part: 17 is a byte short of the header, 40 is in the description,
    // 100 in instrument 5's data at 92 to 102, and 200 in the pattern table at 157 to 220.
    cases.push_back({"shorter than the header", {good.begin(), good.begin() + 17}});
    cases.push_back({"description without its zero byte", {good.begin(), good.begin() + 40}});
    cases.push_back({"instrument record cut short", {good.begin(), good.begin() + 100}});
    cases.push_back({"pattern table cut short", {good.begin(), good.begin() + 200}});
    changed("order count 0", 140, 0);
    for (const Case& c : cases) {
        // A player in the middle of a tune, its channels sounding.
        host::reset_machine();
        ASSERT_TRUE(start(good));
        for (int tick = 0; tick < 5; ++tick) {
            player_tick();
        }
        // Taken after the ticks, when the player has moved on from its start-up position, so a
        // refusal that rewound it would show.
        const PlayerState before = player_state;
        host::machine().trace.clear();
        EXPECT_FALSE(player_init(c.module.data(), static_cast<uint32_t>(c.module.size())))
            << c.what;
        // The priming goes out for a refused module too, so the chip is zeroed while the mirrors
        // keep the old notes.
        EXPECT_EQ(chip_writes(), PRIMING) << c.what;
        expect_same_state(player_state, before, c.what);
    }
}

// The first start of a freshly started program is refused, then two ticks: exits with 0 when
// they wrote nothing and no module is set.
[[noreturn]] void tick_after_a_refused_first_start()
{
    host::reset_machine();
    const std::vector<uint8_t> refused = {'R', 'A', 'D', '!'};
    const bool started = player_init(refused.data(), 4);
    // The refused start wrote the priming itself; clearing it leaves only what the ticks write.
    host::machine().trace.clear();
    player_tick();
    player_tick();
    std::exit(!started && player_state.module.data == nullptr && chip_writes().empty() ? 0 : 1);
}

// In a process of its own, started afresh as the show's is.
TEST(PlayerInit, TicksWithoutAnAcceptedStartDoNothing)
{
    // The threadsafe style runs the test program anew for the child and does not merely fork it,
    // so player_state has its initial values and not those left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(tick_after_a_refused_first_start(), testing::ExitedWithCode(0), "");
}

// Start-up indexes the instruments the module lists and leaves every other entry as it was,
// and the channels' mirrors and slides too: a second start in one program keeps them.
TEST(PlayerInit, LeavesWhatTheModuleDoesNotName)
{
    host::reset_machine();
    ModuleBuilder first;
    first.instruments = {{1, {}}, {2, {}}, {3, {}}};
    const std::vector<uint8_t> a = first.build();
    ASSERT_TRUE(start(a));
    // Each value differs from a fresh channel's, where tone_speed is 1 and the rest are 0, so a
    // reset of any field would show.
    player_state.channels[4] = {0x15, 0x41, 0x26, 9, 1234, 1, 3, -2};
    ModuleBuilder second;
    second.instruments = {{7, {}}};
    const std::vector<uint8_t> b = second.build();
    ASSERT_TRUE(player_init(b.data(), static_cast<uint32_t>(b.size())));
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(player_state.instrument_ptrs[n - 1], 19 + (n - 1) * 12) << n;
    }
    EXPECT_EQ(player_state.instrument_ptrs[6], 19);
    const ChannelState& c = player_state.channels[4];
    EXPECT_EQ((std::vector<int>{c.carrier_level, c.freq_low, c.freq_high, c.tone_speed,
                                c.tone_target, c.tone_active, c.porta_step, c.volume_step}),
              (std::vector<int>{0x15, 0x41, 0x26, 9, 1234, 1, 3, -2}));
}

TEST(PlayerInit, ReadsSpeedAndFindsTheInstrumentsWhateverTheFlags)
{
    struct Case {
        uint8_t flags;
        std::string description;
        uint16_t first_record;
    };
    // Bit 7 announces a description, the low five bits are the speed, and bits 5 and 6 affect
    // neither. With bit 7 set an empty description still takes its zero byte, which moves the
    // first record from 19 to 20.
    for (const Case& c : std::vector<Case>{{0x83, std::string(36, 'x'), 56},
                                           {0x03, "", 19},
                                           {0xE3, std::string(36, 'x'), 56},
                                           {0xA3, "", 20},
                                           {0x80, "", 20},
                                           {0x00, "", 19}}) {
        host::reset_machine();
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
    host::reset_machine();
    ModuleBuilder b;
    // Numbers 200 and 32 have no slot among the 31, but their 12 bytes each still have to be
    // skipped to find instrument 31 at 19 + 24 = 43.
    b.instruments = {{200, {}}, {32, {}}, {31, {}}, {1, {}}, {1, {}}};
    const std::vector<uint8_t> module = b.build();
    ASSERT_TRUE(start(module));
    EXPECT_EQ(player_state.instrument_ptrs[30], 19 + 2 * 12);
    EXPECT_EQ(player_state.instrument_ptrs[0], 19 + 4 * 12);  // the later entry wins
}

TEST(PlayerInit, FirstOrderEntryThatNamesNoPatternPlaysAsEmpty)
{
    // Entries with the top bit set are jumps, and 32 is one past the last pattern. A jump in first
    // place is not followed: even 0x81, which leads to pattern 0, gives line_ptr 0, the mark of an
    // empty pattern.
    for (uint8_t entry : {0x80, 0x81, 32, 255}) {
        host::reset_machine();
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
