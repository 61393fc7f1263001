// An hour of music from the timer interrupt on the host machine: the tune's loop comes round
// 50 times, every pass makes the same chip writes at the same moments of its ticks as the
// first (to the master clock), and the BIOS clock keeps its 18.2 Hz all the while.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "assets/assets.h"
#include "music/host/module_figures.h"
#include "music/host/module_play.h"
#include "music/music_timer.h"
#include "platform/host/machine.h"

namespace {

constexpr int PASSES = 50;

// A write as its pass sees it: the tick of the pass and the clocks into that tick. The host
// counts the reference CPU's cycles in fractions of a master clock, so the same write can come
// one clock earlier or later in another pass.
struct PassWrite {
    uint32_t tick;
    uint64_t clocks_into_tick;
    uint8_t reg, value;
    bool operator==(const PassWrite& o) const
    {
        const uint64_t apart = clocks_into_tick > o.clocks_into_tick
                                   ? clocks_into_tick - o.clocks_into_tick
                                   : o.clocks_into_tick - clocks_into_tick;
        return tick == o.tick && apart <= 1 && reg == o.reg && value == o.value;
    }
};

std::ostream& operator<<(std::ostream& out, const PassWrite& w)
{
    return out << "tick " << w.tick << " +" << w.clocks_into_tick << " " << std::hex << int{w.reg}
               << "<-" << int{w.value} << std::dec;
}

TEST(Soak, AnHourOfMusicRepeatsItsPassExactly)
{
    music_host::ModuleFigures figures;
    ASSERT_FALSE(music_host::read_figures({RadModule, RadModule + RAD_MODULE_SIZE}, figures));
    const std::optional<uint32_t> pass_ticks = figures.pass_ticks;
    ASSERT_TRUE(pass_ticks);
    const uint64_t pass_clocks = *pass_ticks * MUSIC_TICK_CLOCKS;

    music_host::ModulePlay play;
    ASSERT_TRUE(music_host::start_module(RadModule, RAD_MODULE_SIZE, play));
    host::Machine& m = host::machine();
    m.opl2.make_samples = false;
    const size_t start_up_writes = play.start_up_writes;
    const uint32_t ticks_before = host::bios_ticks();
    const uint64_t first_tick = play.first_tick_clock;
    music_host::play_ticks(play, PASSES * *pass_ticks);
    music_host::stop_module(play);
    const uint64_t elapsed = m.clock - first_tick;

    std::vector<std::vector<PassWrite>> passes(PASSES + 1);
    for (size_t i = start_up_writes; i < m.opl2.log.size(); ++i) {
        const Opl2Write& w = m.opl2.log[i];
        if (w.clock < first_tick) {
            continue;
        }
        const uint64_t since = w.clock - first_tick;
        const uint64_t tick = since / MUSIC_TICK_CLOCKS;
        passes[since / pass_clocks].push_back(
            {static_cast<uint32_t>(tick % *pass_ticks), since % MUSIC_TICK_CLOCKS, w.reg, w.value});
    }
    ASSERT_FALSE(passes[0].empty());
    for (int p = 2; p < PASSES; ++p) {
        ASSERT_EQ(passes[p].size(), passes[1].size()) << "pass " << p;
        for (size_t i = 0; i < passes[1].size(); ++i) {
            ASSERT_EQ(passes[p][i], passes[1][i]) << "pass " << p << ", write " << i;
        }
    }
    // The first pass starts from a silent chip: each channel's first key-off writes the
    // block and frequency it has, 0, where a later pass writes those left by the pass before.
    ASSERT_EQ(passes[0].size(), passes[1].size());
    bool keyed_off[9] = {};
    for (size_t i = 0; i < passes[0].size(); ++i) {
        const PassWrite& first = passes[0][i];
        const PassWrite& later = passes[1][i];
        if (first == later) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "write " << i << ": " << first << ", later " << later);
        const int channel = first.reg - 0xB0;
        ASSERT_TRUE(channel >= 0 && channel < 9 && !keyed_off[channel]);
        ASSERT_EQ(first.value, 0);
        ASSERT_EQ(later.value & 0x20, 0);
        keyed_off[channel] = true;
    }

    // The BIOS handler is reached 23,863 times in 65,536 music ticks: the clock keeps pace.
    const uint64_t ticks = host::bios_ticks() - ticks_before;
    EXPECT_NEAR(static_cast<double>(ticks), static_cast<double>(elapsed / BIOS_TICK_CLOCKS), 1.0);
}

}  // namespace
