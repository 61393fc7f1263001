#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/intro/timeline.h"
#include "intro/intro.h"
#include "platform/host/machine.h"

namespace {

constexpr uint64_t SECOND = host::MASTER_CLOCK_HZ;

struct Show {
    int exit_code;
    std::vector<Phase> phases;
    uint64_t end_clock;
    uint32_t end_ticks;
};

Show run_show(uint32_t ticks_at_start, std::vector<host::KeyEvent> keys = {})
{
    host::reset_machine();
    host::set_bios_ticks(ticks_at_start);
    host::schedule_keys(std::move(keys));
    const int code = host::run_program(intro_main);
    return Show{code, find_phases(host::machine().trace), host::machine().clock,
                host::bios_ticks()};
}

// The show, once, with a key pressed and released during the credits.
const Show& show()
{
    static const Show result = run_show(0, {{1 * SECOND, 0x1E}, {1 * SECOND + SECOND / 10, 0x9E}});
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

TEST(Show, RunsTheSpineInOrderAndExitsZero)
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

// 0009:FE94: the typing runs across the wrap of the count's low 16 bits, 364 ticks in.
TEST(Show, StartedJustBeforeTheTickCountWrapsLastsItsFullLength)
{
    const Show late = run_show(0x9FE94);
    const auto writer = std::find_if(late.phases.begin(), late.phases.end(),
                                     [](const Phase& p) { return p.name == "text writer"; });
    ASSERT_NE(writer, late.phases.end());
    EXPECT_EQ(writer->details, "1056 keyboard reads");
    EXPECT_NEAR(double(late.end_clock), double(show().end_clock), 12 * 65536);
    EXPECT_EQ(late.end_ticks >> 16, 0xAu);
}

}  // namespace
