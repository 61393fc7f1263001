// Every cut and many corruptions of a small module: the player and radinfo read nothing
// outside the bytes (AddressSanitizer watches the exact-size buffers), every tick ends, the
// player starts on a module only when it can walk it, and its ticks write only registers of
// the nine channels, no more than a line and its slides can make.
#include <gtest/gtest.h>

#include <set>

#include "music/host/module_figures.h"
#include "music/line_sequencing.h"
#include "music/opl2_access.h"
#include "music/player_state.h"
#include "music/rad_format.h"
#include "tests/music/fixtures.h"

namespace music_test {
namespace {

std::vector<uint8_t> sample_module()
{
    ModuleBuilder b;
    b.flags = 0x81;
    b.description = "x";
    b.instruments = {{1, {0x01, 0x02, 0x03}}, {17, {}}};
    b.orders = {0, 0x82, 1};
    b.patterns[0] = {{0, {{0, 0x19, 0x10}, {1, 0x00, 0x1C, 70}, {2, 0x80 | 0x21, 0x15, 55}}},
                     {1, {{3, 0x3C, 0x02, 9}, {3, 0x00, 0x0D, 4}}}};
    b.patterns[1] = {{4, {{4, 0x4C, 0x03, 40}, {8, 0x0F, 0x0F, 0}}}, {63, {{0, 0x00, 0x0A, 51}}}};
    return b.build();
}

// The registers a tick may write: each channel's operators, its frequency and its
// connection. Start-up's own (0x01, 0x08, 0xBD and the reset) come before the ticks.
const std::set<int> CHANNEL_REGISTERS = [] {
    std::set<int> registers;
    for (int ch = 0; ch < 9; ++ch) {
        for (int group : {0x00, 0x03, 0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0xC0, 0xC3}) {
            registers.insert(OPERATOR_OFFSETS[ch] + group);
        }
        registers.insert({0xA0 + ch, 0xB0 + ch, 0xC0 + ch});
    }
    return registers;
}();

// Nine records of a key-off, an instrument, a note and a set-volume, then the slides: two
// writes for a portamento, one for a volume slide, two for a tone slide, on nine channels.
constexpr size_t MOST_WRITES_A_TICK = 9 * (1 + 11 + 2 + 1) + 9 * (2 + 1 + 2);

struct Played {
    bool started = false;
    bool figures_refused = false;
    size_t most_writes_a_tick = 0;
    std::set<int> stray_registers;
};

Played play_and_read(const std::vector<uint8_t>& module)
{
    Played played;
    host::reset_machine();
    played.started = player_init(module.data(), static_cast<uint32_t>(module.size()));
    if (played.started) {
        for (int tick = 0; tick < 300; ++tick) {
            host::machine().trace.clear();
            player_tick();
            const std::vector<ChipWrite> writes = chip_writes();
            played.most_writes_a_tick = std::max(played.most_writes_a_tick, writes.size());
            for (const ChipWrite& w : writes) {
                if (!CHANNEL_REGISTERS.count(w.reg)) {
                    played.stray_registers.insert(w.reg);
                }
            }
        }
    }
    music_host::ModuleFigures figures;
    played.figures_refused = music_host::read_figures(module, figures).has_value();
    return played;
}

TEST(BrokenModules, EveryCutIsReadSafely)
{
    const std::vector<uint8_t> whole = sample_module();
    const RadLayout layout = rad_read_layout({whole.data(), uint32_t(whole.size())});
    ASSERT_EQ(layout.error, RadError::none);
    // The player needs the header, the lists and the pattern table; the patterns after it
    // may be cut anywhere. radinfo checks every byte.
    const size_t walkable = layout.pattern_table + 64u;
    for (size_t size = 0; size <= whole.size(); ++size) {
        const Played played = play_and_read({whole.begin(), whole.begin() + size});
        EXPECT_EQ(played.started, size >= walkable) << size;
        EXPECT_EQ(played.figures_refused, size < whole.size()) << size;
        EXPECT_TRUE(played.stray_registers.empty()) << size;
        EXPECT_LE(played.most_writes_a_tick, MOST_WRITES_A_TICK) << size;
    }
}

// In shards of every SHARDS-th byte, which ctest runs side by side.
constexpr int SHARDS = 8;

class CorruptedModules : public testing::TestWithParam<int> {};

TEST_P(CorruptedModules, EveryByteIsReadSafely)
{
    const std::vector<uint8_t> whole = sample_module();
    for (size_t at = static_cast<size_t>(GetParam()); at < whole.size(); at += SHARDS) {
        for (uint8_t value : {0x00, 0x0D, 0x3F, 0x7F, 0x80, 0x8F, 0xFF}) {
            std::vector<uint8_t> module = whole;
            module[at] = value;
            const Played played = play_and_read(module);
            EXPECT_TRUE(played.stray_registers.empty())
                << "byte " << at << " = " << int{value} << ": "
                << testing::PrintToString(played.stray_registers);
            EXPECT_LE(played.most_writes_a_tick, MOST_WRITES_A_TICK)
                << "byte " << at << " = " << int{value};
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, CorruptedModules, testing::Range(0, SHARDS));

}  // namespace
}  // namespace music_test
