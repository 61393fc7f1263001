#include <gtest/gtest.h>

#include "tests/assets/block_files.h"

TEST(CreditsMessage, HoldsTheCreditsTextEndedByTheDollar)
{
    const std::string expected =
        "Drelm present little intro for Halvoma\n\r\t\t\t\t Thnx to Dolp\n\r\n\r"
        "\t\t\t\t\t    Halvink : Sulb\n\r\t\t\t\t\t    music   : Zavu$";
    const std::vector<uint8_t> block = read_block("credits_message.bin");
    ASSERT_EQ(block.size(), 110u);
    EXPECT_EQ(std::string(block.begin(), block.end()), expected);
}
