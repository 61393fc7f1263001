// The music in the whole show on the host machine: from the timer's installation to its
// removal, played by the machine's own IRQ0, and silent before and after.
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "intro/host/show_run.h"
#include "music/host/module_play.h"
#include "music/music_timer.h"
#include "platform/host/program_trace.h"

namespace {

TEST(ShowMusic, PlaysFromInstallationToRemovalAndEndsSilent)
{
    const host::Machine& m = intro_host::load_show();
    ASSERT_EQ(intro_host::run_show(), 0);
    const auto log = m.opl2.log;  // the tune played alone below restarts the machine
    const uint32_t bios_ticks = host::bios_ticks();
    const uint64_t end_clock = m.clock;

    const host::ProgramTrace t = host::read_program_trace(m.trace);
    ASSERT_EQ(t.timer_rates.size(), 2u);
    EXPECT_EQ(t.timer_rates[0].divisor, 23863u);
    EXPECT_EQ(t.timer_rates[1].divisor, 65536u);
    const uint64_t installed = t.timer_rates[0].clock;
    const uint64_t removed = t.timer_rates[1].clock;

    int music_ticks = 0;
    for (uint64_t irq0 : t.irq0s) {
        music_ticks += irq0 > installed && irq0 < removed;
    }
    EXPECT_NEAR(music_ticks, double(removed - installed) / MUSIC_TICK_CLOCKS, 1.0);

    // The chip log: start-up just before the timer, the tune while it runs, the reset after.
    music_host::ModulePlay alone;
    ASSERT_TRUE(music_host::start_module(RadModule, RAD_MODULE_SIZE, alone));
    music_host::play_ticks(alone, music_ticks);
    std::vector<std::pair<uint8_t, uint8_t>> expected;
    for (const Opl2Write& w : host::machine().opl2.log) {
        expected.push_back({w.reg, w.value});
    }
    for (uint16_t reg = 0x20; reg <= 0xF5; ++reg) {
        expected.push_back({static_cast<uint8_t>(reg), 0});
    }
    std::vector<std::pair<uint8_t, uint8_t>> played;
    for (const auto& w : log) {
        played.push_back({w.reg, w.value});
    }
    EXPECT_EQ(played, expected);
    ASSERT_GE(log.size(), 217u + 214u);
    EXPECT_LT(log[216].clock, installed);
    for (size_t i = 217; i + 214 < log.size(); ++i) {
        EXPECT_GT(log[i].clock, installed);
        EXPECT_LT(log[i].clock, removed);
    }
    EXPECT_GT(log[log.size() - 214].clock, removed);

    // The chained BIOS handler kept the tick count at its own pace. Installing and removing
    // the timer each restart the timer chip's count, and with it up to one BIOS tick's worth
    // of progress; chaining on every music tick or never would be hundreds of ticks off.
    EXPECT_NEAR(double(bios_ticks), double(end_clock) / BIOS_TICK_CLOCKS, 2.0);
}

}  // namespace
