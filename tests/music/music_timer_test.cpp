/*
 * Checks that the music timer takes over interrupt vector 8 at a faster rate, still runs the old
 * handler at its old rate, and gives everything back. The first test compares port writes and the
 * vector, the second calls timer_isr by hand through a whole accumulator cycle, and the third lets
 * the machine's clock deliver the interrupts. Vector, trace and accumulator are shared state, so
 * each test starts from a reset machine.
 */
#include "music/music_timer.h"

#include <gtest/gtest.h>

#include "tests/music/fixtures.h"

namespace music_test {
namespace {

struct PortWrite {
    uint16_t port;
    uint16_t value;
    bool operator==(const PortWrite& other) const
    {
        return port == other.port && value == other.value;
    }
};

std::vector<PortWrite> port_writes(size_t from = 0)
{
    std::vector<PortWrite> writes;
    const std::vector<host::TraceEntry>& trace = host::machine().trace;
    for (size_t i = from; i < trace.size(); ++i) {
        if (trace[i].event == host::Event::PortOut8) {
            writes.push_back({trace[i].port, trace[i].value});
        }
    }
    return writes;
}

void set_vector_8(FarPointer handler)
{
    // Vector 8 lies at 8 * 4 = 0x20 in segment 0, offset word first, then segment.
    far_write16(0, 0x20, handler.offset);
    far_write16(0, 0x22, handler.segment);
}

TEST(MusicTimer, InstallsAndRemovesAt50HzAndPutsTheVectorBack)
{
    // Two different handlers show that removal restores the one it found, not a fixed address.
    for (FarPointer found : {FarPointer{0xFEA5, 0xF000}, FarPointer{0x1234, 0x5678}}) {
        host::reset_machine();
        set_vector_8(found);
        timer_install();
        // 0x36 sets timer channel 0 to take its divisor low byte first. 0x5D37 is 23863, and
        // 1193182 / 23863 is about 50 Hz.
        EXPECT_EQ(port_writes(),
                  (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0x37}, {0x40, 0x5D}}));
        const FarPointer entry = timer_entry(timer_isr, found);
        EXPECT_EQ(far_read16(0, 0x20), entry.offset);
        EXPECT_EQ(far_read16(0, 0x22), entry.segment);
        // The step equals the divisor, so the accumulator passes 65536 once per old timer period.
        EXPECT_EQ(chain_step, 23863);
        EXPECT_TRUE(host::machine().interrupts_enabled);

        host::machine().trace.clear();
        timer_remove();
        // A divisor of 0 counts as 65536, the BIOS rate of about 18.2 Hz.
        EXPECT_EQ(port_writes(),
                  (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}}));
        EXPECT_EQ(far_read16(0, 0x20), found.offset);
        EXPECT_EQ(far_read16(0, 0x22), found.segment);
        EXPECT_TRUE(host::machine().interrupts_enabled);
    }
}

TEST(MusicTimer, ChainsAtTheOldRateAndAcknowledgesTheOtherTicks)
{
    host::reset_machine();
    // What an earlier installation left: the accumulator starts again at 0.
    chain_accumulator = 0xBEEF;
    timer_install();
    EXPECT_EQ(chain_accumulator, 0);
    // The ticks here are driven by hand: keep the machine's own IRQ0 from taking any.
    interrupts_disable();
    std::vector<int> chained;
    std::map<int, int> gaps;
    // 65536 steps of 23863 bring a 16-bit accumulator back to 0 after exactly 23863 overflows.
    for (int tick = 1; tick <= 65536; ++tick) {
        const size_t from = host::machine().trace.size();
        const bool chains = timer_isr();
        const std::vector<PortWrite> writes = port_writes(from);
        // A chained tick leaves the end of interrupt to the old handler.
        const std::vector<PortWrite> eoi = {{0x20, 0x20}};
        EXPECT_EQ(writes, chains ? std::vector<PortWrite>{} : eoi) << tick;
        if (chains) {
            if (!chained.empty()) {
                ++gaps[tick - chained.back()];
            }
            chained.push_back(tick);
        }
        if (tick % 4096 == 0) {
            host::machine().trace.clear();
        }
    }
    // Tick 3 is the first to chain, since 3 * 23863 = 71589 passes 65536 while 2 * 23863 = 47726
    // does not.
    EXPECT_EQ(std::vector<int>(chained.begin(), chained.begin() + 8),
              (std::vector<int>{3, 6, 9, 11, 14, 17, 20, 22}));
    EXPECT_EQ(chained.size(), 23863u);
    ++gaps[65536 + chained.front() - chained.back()];  // round into the next 65,536
    // The counts add up to 23863 chained ticks, and 2 * 6053 + 3 * 17810 = 65536.
    EXPECT_EQ(gaps, (std::map<int, int>{{2, 6053}, {3, 17810}}));
    EXPECT_EQ(chain_accumulator, 0);
}

TEST(MusicTimer, MachinesIrq0ReachesAHandlerThatIsNotTheBios)
{
    host::reset_machine();
    const FarPointer other = {0x0040, 0x9000};
    int calls = 0;
    host::register_far_handler(other, [&] {
        ++calls;
        // A chained tick is acknowledged here, because timer_isr leaves that to the old handler.
        port_out8(0x20, 0x20);
    });
    set_vector_8(other);
    timer_install();
    const uint64_t installed = host::machine().clock;
    host::idle_until(installed + 300 * MUSIC_TICK_CLOCKS + 100);
    // 7158900 / 65536 is 109.2, so 109 whole periods have passed.
    EXPECT_EQ(calls, 300 * 23863 / 65536);
    timer_remove();
    EXPECT_EQ(far_read16(0, 0x20), other.offset);
    EXPECT_EQ(far_read16(0, 0x22), other.segment);
    calls = 0;
    host::idle_until(host::machine().clock + 10 * BIOS_TICK_CLOCKS);
    EXPECT_EQ(calls, 10);
}

}  // namespace
}  // namespace music_test
