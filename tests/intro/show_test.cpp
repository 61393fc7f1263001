#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/intro/timeline.h"
#include "intro/host/show_run.h"

namespace {

constexpr uint64_t SECOND = MASTER_CLOCK_HZ;

struct Show {
    int exit_code;
    std::vector<Phase> phases;
};

// The show, once, with a key pressed and released during the credits.
const Show& show()
{
    static const Show result = [] {
        intro_host::load_show({{1 * SECOND, 0x1E}, {1 * SECOND + SECOND / 10, 0x9E}});
        const int code = intro_host::run_show();
        return Show{code, find_phases(host::machine().trace)};
    }();
    return result;
}

size_t index_of(const std::string& name, size_t from = 0)
{
    const std::vector<Phase>& phases = show().phases;
    for (size_t i = from; i < phases.size(); ++i) {
        if (phases[i].name == name) {
            return i;
        }
    }
    return phases.size();
}

TEST(Show, RunsItsStepsInOrderAndExitsZero)
{
    EXPECT_EQ(show().exit_code, 0);
    // The steps in the order of the show; steps still to come join without changing it.
    size_t at = 0;
    for (const char* step :
         {"cursor hidden", "held on the tick count", "mode 0x101", "text mode 3", "exit"}) {
        at = index_of(step, at);
        ASSERT_LT(at, show().phases.size()) << step << "\n" << format_timeline(show().phases);
    }
    EXPECT_EQ(show().phases[index_of("exit")].details, "code 0");
}

TEST(Show, HoldsTheCreditsFor45Ticks)
{
    const Phase& hold = show().phases[index_of("held on the tick count")];
    EXPECT_EQ(hold.details, "45 ticks");
    EXPECT_NEAR(double(hold.end_clock - hold.clock), 45.0 * 12 * 65536, 12 * 65536);
}

TEST(Show, LeavesTheMachineAsItFoundIt)
{
    show();
    const host::Machine& m = host::machine();
    EXPECT_EQ(m.vga.mode, host::VideoMode::Text80x25);
    EXPECT_EQ(host::interrupt_vector(8).segment, host::BIOS_TIMER_HANDLER.segment);
    EXPECT_EQ(host::interrupt_vector(8).offset, host::BIOS_TIMER_HANDLER.offset);
    EXPECT_EQ(m.pit.divisor, 65536u);
    EXPECT_TRUE(m.interrupts_enabled);
    // The key pressed during the show is still in the BIOS buffer: the show never reads it.
    EXPECT_EQ(host::keyboard_buffer(), std::vector<uint16_t>{0x1E61});
}

}  // namespace
