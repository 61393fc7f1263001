// The music in the whole show on the host machine: from the timer's installation to its
// removal, played by the machine's own IRQ0, and silent before and after.
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "intro/intro.h"
#include "music/player_state.h"
#include "platform/host/machine.h"
#include "tools/radinfo/chip_trace.h"

namespace {

constexpr uint64_t BIOS_TICK_CLOCKS = 12 * 65536;

struct PortOut {
    uint16_t port;
    uint16_t value;
};

// Index of the first trace entry that starts this run of port writes, or npos.
size_t find_writes(const std::vector<host::TraceEntry>& trace, const std::vector<PortOut>& run)
{
    for (size_t i = 0; i + run.size() <= trace.size(); ++i) {
        size_t k = 0;
        while (k < run.size() && trace[i + k].event == host::Event::PortOut8 &&
               trace[i + k].port == run[k].port && trace[i + k].value == run[k].value) {
            ++k;
        }
        if (k == run.size()) {
            return i;
        }
    }
    return std::string::npos;
}

TEST(ShowMusic, PlaysFromInstallationToRemovalAndEndsSilent)
{
    host::reset_machine();
    player_state = PlayerState{};
    ASSERT_EQ(host::run_program(intro_main), 0);
    const host::Machine& m = host::machine();
    const auto log = m.opl2.log;  // the tune played alone below restarts the machine
    const uint32_t bios_ticks = host::bios_ticks();
    const uint64_t end_clock = m.clock;

    const size_t install = find_writes(m.trace, {{0x43, 0x36}, {0x40, 0x37}, {0x40, 0x5D}});
    const size_t remove = find_writes(m.trace, {{0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}});
    ASSERT_NE(install, std::string::npos);
    ASSERT_NE(remove, std::string::npos);
    ASSERT_LT(install, remove);
    const uint64_t installed = m.trace[install].clock;
    const uint64_t removed = m.trace[remove].clock;

    int music_ticks = 0;
    for (size_t i = install; i < remove; ++i) {
        music_ticks += m.trace[i].event == host::Event::HardwareInterrupt && m.trace[i].port == 8;
    }
    EXPECT_NEAR(music_ticks, double(removed - installed) / radinfo::MUSIC_TICK_CLOCKS, 1.0);

    // The chip log: start-up just before the timer, the tune while it runs, the reset after.
    const std::vector<radinfo::TracedTick> alone =
        radinfo::trace_player({RadModule, RadModule + RAD_MODULE_SIZE}, music_ticks);
    std::vector<std::pair<uint8_t, uint8_t>> expected;
    for (const radinfo::TracedTick& tick : alone) {
        for (const Opl2Write& w : tick.writes) {
            expected.push_back({w.reg, w.value});
        }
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
