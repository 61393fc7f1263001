/*
 * Checks the committed greetings block against a rebuild from its source lines, then walks its
 * bytes to confirm the page layout and the allowed glyphs. The last test gives build_greetings
 * faulty sources and looks for the line number or line count in the error.
 */
#include "tools/greetings/greetings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

#include "tests/assets/block_files.h"

TEST(GreetingsText, CommittedBlockIsRebuiltFromItsLines)
{
    const std::string name = "assets/greetings.txt";
    EXPECT_EQ(build_greetings(name, read_text(name)), read_block("greetings_text.bin"));
}

TEST(GreetingsText, EightPagesOfTwoLinesOf22GlyphsThenEndOfPass)
{
    const std::vector<uint8_t> text = read_block("greetings_text.bin");
    // A page is 22 glyphs, NEXT_LINE, 22 glyphs and END_OF_PAGE, 46 bytes; eight pages and the
    // final mark make 369.
    ASSERT_EQ(text.size(), 8u * 46 + 1);
    int capitals = 0, digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t in_page = i % 46;
        // This case must come first: the last index, 368, is a multiple of 46 and would otherwise
        // be taken for the first glyph of a ninth page.
        if (i == text.size() - 1) {
            EXPECT_EQ(text[i], END_OF_PASS);
        } else if (in_page == 22) {
            EXPECT_EQ(text[i], NEXT_LINE) << "byte " << i;
        } else if (in_page == 45) {
            EXPECT_EQ(text[i], END_OF_PAGE) << "byte " << i;
        } else {
            EXPECT_TRUE(greetings_glyph_allowed(text[i])) << "byte " << i;
            capitals += std::isupper(text[i]) != 0;
            digits += std::isdigit(text[i]) != 0;
        }
    }
    EXPECT_EQ(capitals, 1);
    EXPECT_GT(digits, 0);
    // The introduction ends on page 3 with the colon that leads into the greetings.
    const std::string page3(text.begin() + 2 * 46 + 23, text.begin() + 2 * 46 + 45);
    // The third page starts at byte 92, so its second line is bytes 115 to 136.
    EXPECT_EQ(page3.back(), ':');
}

TEST(GreetingsText, SourceFaultsNameTheLine)
{
    std::string good;
    for (int i = 0; i < 16; ++i) {
        good += "|" + std::string(22, 'a') + "|\n";
    }
    // A source line is 25 bytes with its two bars and newline, so substr(25) drops one line and
    // substr(0, 25) repeats one. The bad glyph stands on a 17th line, yet the message must name
    // that line, not the count.
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a short line", "|short|\n" + good, "t:1:"},
        {"a glyph the sheet leaves blank", good + "|" + std::string(21, 'a') + "@|\n", "t:17:"},
        {"15 lines", good.substr(25), "15 lines"},
        {"17 lines", good + good.substr(0, 25), "17 lines"},
    };
    for (const auto& c : cases) {
        try {
            build_greetings("t", c.text);
            ADD_FAILURE() << c.what << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}
