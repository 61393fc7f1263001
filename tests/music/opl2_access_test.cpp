/*
 * Checks the chip access routines by the port traffic the host machine records: the address and
 * data bytes of opl_write with the reads that follow each, and the run of zeroes from opl_reset.
 */
#include "music/opl2_access.h"

#include <gtest/gtest.h>

#include "tests/music/fixtures.h"

namespace music_test {
namespace {

TEST(OplWrite, PausesWithSixReadsAfterTheAddressAndTwentyTwoAfterTheData)
{
    host::reset_machine();
    opl_write(0xB3, 0x2D);
    const std::vector<host::TraceEntry>& trace = host::machine().trace;
    // One address byte, 6 reads, one data byte and 22 reads make 30 entries, which puts the data
    // at index 7.
    ASSERT_EQ(trace.size(), 30u);
    EXPECT_EQ(trace[0].event, host::Event::PortOut8);
    EXPECT_EQ(trace[0].port, 0x388);
    EXPECT_EQ(trace[0].value, 0xB3);
    EXPECT_EQ(trace[7].event, host::Event::PortOut8);
    EXPECT_EQ(trace[7].port, 0x389);
    EXPECT_EQ(trace[7].value, 0x2D);
    for (size_t i : {1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15,
                     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}) {
        EXPECT_EQ(trace[i].event, host::Event::PortIn8) << i;
        EXPECT_EQ(trace[i].port, 0x388) << i;
    }
}

TEST(OplReset, ZeroesEveryRegisterFrom20ToF5Ascending)
{
    host::reset_machine();
    opl_reset();
    const std::vector<ChipWrite> writes = chip_writes();
    // 0xF5 - 0x20 + 1 = 214 registers.
    ASSERT_EQ(writes.size(), 214u);
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i], (ChipWrite{static_cast<uint8_t>(0x20 + i), 0}));
    }
}

}  // namespace
}  // namespace music_test
