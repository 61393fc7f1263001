/*
 * Checks the committed credits block byte for byte against its expected text and against a rebuild
 * from its source lines, then tries build_credits alone on a text that fills the screen to its
 * limits.
 */
#include <gtest/gtest.h>

#include "tests/assets/block_files.h"
#include "tools/credits/credits.h"

TEST(CreditsMessage, HoldsTheCreditsTextEndedByTheDollar)
{
    const std::string expected =
        "Drelm present little intro for Halvoma\n\r\t\t\t\t Thnx to Dolp\n\r\n\r"
        "\t\t\t\t\t    Halvink : Sulb\n\r\t\t\t\t\t    music   : Zavu$";
    const std::vector<uint8_t> block = read_block("credits_message.bin");
    ASSERT_EQ(block.size(), 110u);
    EXPECT_EQ(std::string(block.begin(), block.end()), expected);
}

TEST(CreditsMessage, CommittedBlockIsRebuiltFromItsLinesWithTheTextFont)
{
    const std::vector<uint8_t> font_bytes = read_block("text_font.bin");
    Font font{};
    // An assertion that ends the test, because the copy below would run past the end of font if
    // the block were longer.
    ASSERT_EQ(font_bytes.size(), font.size());
    std::copy(font_bytes.begin(), font_bytes.end(), font.begin());
    const std::string name = "assets/credits.txt";
    EXPECT_EQ(build_credits(name, read_text(name), &font), read_block("credits_message.bin"));
}

TEST(CreditsMessage, TheLastColumnsAndRowsTheScreenShowsWithoutWrappingAreAccepted)
{
    // Line 1 from column 20 to 78, then 14 lines more, the last on row 24 reaching column 78.
    std::string text = std::string(59, 'x');
    for (int line = 2; line <= 15; ++line) {
        text += "\n\t\t\t\t\t\t\t\t\t" + std::string(6, 'y');
    }
    const std::vector<uint8_t> message = build_credits("t", text);
    // Each line break becomes two bytes and a tab stays one, so the size is 59 + 14 * 17 + 1 =
    // 298.
    EXPECT_EQ(message.size(), 59 + 14 * (2 + 9 + 6) + 1u);
    EXPECT_EQ(message.back(), '$');
}
