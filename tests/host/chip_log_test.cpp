/*
 * Feeds the chip log reader short texts and checks the writes it returns, or the line number its
 * error begins with.
 */
#include "platform/host/chip_log.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(ChipLog, ReadsHexLinesWithCommentsAndBlankLines)
{
    std::istringstream text("# clock reg value\n1A0 b0 31\n\n2b0 A0 98  # pitch\r\n");
    std::vector<Opl2Write> log;
    std::string error;
    ASSERT_TRUE(host::read_chip_log(text, log, error)) << error;
    EXPECT_EQ(log, (std::vector<Opl2Write>{{0x1A0, 0xB0, 0x31}, {0x2B0, 0xA0, 0x98}}));
    EXPECT_EQ(host::chip_log_line(log[1]), "2b0 a0 98");
}

TEST(ChipLog, NamesTheFirstLineThatIsNotAWrite)
{
    for (const char* bad : {"10 b0\n", "10 b0 20 7\n", "x b0 20\n", "10 b0 200\n"}) {
        std::istringstream text(std::string("# fine\n\n10 b0 20  # key on\n") + bad);
        std::vector<Opl2Write> log;
        std::string error;
        EXPECT_FALSE(host::read_chip_log(text, log, error)) << bad;
        EXPECT_EQ(error.rfind("line 4:", 0), 0u) << error;
    }
}
