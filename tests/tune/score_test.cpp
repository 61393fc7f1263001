// radc: what a score becomes, byte for byte, and which scores it refuses and where.
#include <gtest/gtest.h>

#include <stdexcept>

#include "music/host/module_figures.h"
#include "tools/radc/rad_write.h"
#include "tools/radc/score.h"

namespace {

// Runs text through the parser and then the writer, so the tests below compare finished module
// bytes. A refusal by either stage leaves here as an exception and fails the calling test. The
// name "t.score" is what the parser puts before the line number in its messages.
std::vector<uint8_t> compile(const std::string& score)
{
    return radc::write_rad(radc::parse_score(score, "t.score"));
}

TEST(Radc, WritesRecordsFlagsAndInstrumentBits)
{
    std::vector<uint8_t> m = compile(
        "speed 4\n"
        "instrument 17  00 01 02 03 04 05 06 07 08 09 0A\n"
        "order 0 2   # pattern 2 is not written: it stays empty\n"
        "pattern 0\n"
        "00   ... .. ... | B-0 17 ... | ... .. 410\n"
        "01   ... .. ... | ... .. ... | ... .. ...   # no record for an empty line\n"
        "05   OFF .. C63\n"
        "pattern 1\n");
    // The fixed part is 34 bytes: 16 of signature, 2 of version and flags, 12 for the instrument's
    // number and registers, a 0 that ends the instrument list, the order count 2 and the orders 0
    // and 2.
    std::vector<uint8_t> expected = {
        'R',  'A',  'D', ' ', 'b', 'y', ' ', 'R', 'E', 'A', 'L', 'i', 'T', 'Y', '!', '!',
        0x10, 0x04,  // no description, speed 4
        17,   0,    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  0,   2,   0,   2};
    // The pattern table follows, 32 offsets of two bytes, low byte first. Pattern 0 therefore
    // starts at 34 + 64 = 98 and its entry reads 62 00 in hex.
    const size_t data = expected.size() + 64;
    expected.push_back(static_cast<uint8_t>(data));
    expected.push_back(static_cast<uint8_t>(data >> 8));
    expected.resize(data, 0);  // patterns 1-31 empty, pattern 1 too: it has no records
    // Bit 7 marks the last line of a pattern and the last record of a line. Instrument 17 is 16 +
    // 1: the 16 turns note byte 0B into 8B, the 1 is the high half of 10. Effect parameters are
    // decimal in the score, so 410 is effect 4 with 10.
    const uint8_t patterns[] = {
        0x00,                  // line 0
        0x01, 0x8B, 0x10,      // channel 1: instrument 17 is bit 7 here and 1 up there; no effect
        0x82, 0x00, 0x04, 10,  // channel 2, last of the line: effect 4 still has its parameter
        0x85,                  // line 5, the pattern's last
        0x80, 0x0F, 0x0C, 63,  // channel 0: key-off alone, set volume 63
    };
    expected.insert(expected.end(), std::begin(patterns), std::end(patterns));
    EXPECT_EQ(m, expected);

    music_host::ModuleFigures f;
    ASSERT_FALSE(music_host::read_figures(m, f));
    // Order entry 2 names a pattern with no data, yet it still lasts 64 lines at 4 ticks, as
    // pattern 0 does: 512 ticks in all.
    EXPECT_EQ(f.pass_ticks, std::optional<uint32_t>(2 * 64 * 4));
    // A pattern declared without records gets offset 0, just like one never declared.
    EXPECT_EQ(f.patterns[1].offset, 0);
}

TEST(Radc, DescriptionSetsFlagBitSeven)
{
    std::vector<uint8_t> m = compile("description \"\"\nspeed 3\norder 0\n");
    // The flags byte holds the speed in its low bits, so 0x80 for the description and speed 3 give
    // 0x83.
    EXPECT_EQ(m[17], 0x83);
    EXPECT_EQ(m[18], 0);  // an empty description is its zero byte
    EXPECT_EQ(m[19], 0);  // and the instrument list ends at once

    // A # inside the quotes belongs to the description; only the one after the closing quote
    // starts a comment.
    radc::Song song = radc::parse_score("description \"tune #1\"  # a comment\norder 0\n", "t");
    EXPECT_EQ(song.description, std::string("tune #1"));
}

TEST(Radc, FiguresFollowBreaksAndSlides)
{
    music_host::ModuleFigures f;
    const auto error = music_host::read_figures(
        compile("speed 3\n"
                "instrument 01  00 00 00 00 00 00 00 00 00 00 00\n"
                "order 0 1\n"
                "pattern 0\n"
                "00   B-0 01 205         # 305 down to 290 over three ticks\n"
                "01   ... .. D05         # a break: four ticks, then line 5 of the next entry\n"
                "pattern 1\n"
                "05   D-1 01 ...\n"
                "06   E-1 01 340         # glide from 387 to 434, not struck\n"),
        f);
    ASSERT_FALSE(error) << error->what;
    EXPECT_EQ(f.pass_ticks, std::optional<uint32_t>(3 + 4 + 59 * 3));
    // After each tick: 300 295 290 on the slide down, 387 struck, 427 and 434 on the glide.
    EXPECT_EQ(f.pitches.low, 290);
    // The glide stops at its target: 387 + 40 is 427, and the next step would reach 467 but is
    // held at 434.
    EXPECT_EQ(f.pitches.high, 434);
    EXPECT_EQ(f.tone_targets.low, 434);
    EXPECT_EQ(f.tone_targets.high, 434);
}

TEST(Radc, ReadsAScoreWithCrLfLineEnds)
{
    // The score has a quoted text, bare numbers and a trailing comment, so a carriage return is
    // met after each of these kinds of line end.
    const std::string score =
        "description \"tune\"\nspeed 3\norder 0\npattern 0\n00   A-1 .. ... # a note\n";
    std::string crlf;
    for (char c : score) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(compile(crlf), compile(score));
}

TEST(Radc, RefusesABrokenScoreNamingItsLine)
{
    // The score is a std::string because one case has a zero byte inside, and its explicit length
    // of 13 keeps the text after that byte. The same case expects control bytes to come back as
    // visible escapes. Errors about the score as a whole carry the file name but no line number.
    const struct {
        std::string score;
        const char* message;
    } cases[] = {
        {"order 0\npattern 0\n00   H-1 01 ...\n", "t.score:3: channel 0: 'H-1' is not a note"},
        {"order 0\npattern 0\n00   ... .. ... | E-8 01 ...\n",
         "t.score:3: channel 1: 'E-8' is not a note"},
        {"order 0\npattern 0\n00   A-1 32 ...\n",
         "t.score:3: channel 0: instrument 32 is outside 1-31"},
        {"order 0\npattern 0\n00   ... 05 C40\n",
         "t.score:3: channel 0: instrument 05 without a note"},
        {"order 0\npattern 0\n00   A-1 01 012\n",
         "t.score:3: channel 0: effect 0 has no parameter"},
        {"order 0\npattern 0\n00   A-1 01 G12\n", "t.score:3: channel 0: effect 'G12'"},
        {"order 0\npattern 0\n05   A-1 01 ...\n03   A-1 01 ...\n",
         "t.score:4: line 03 comes after line 05"},
        {"order 0\npattern 0\n00   A-1 01 ...\n0   A-1 01 ...\n",
         "t.score:4: a pattern line starts with its number 00-63"},
        {"order 0\npattern 0\n07   A-1 01 ...\n07   A-1 01 ...\n",
         "t.score:4: line 07 is written twice"},
        {"order 0\npattern 0\n64   A-1 01 ...\n", "t.score:3: line 64 is outside 0-63"},
        {"order 0\npattern 0\n00   A-1 01 ...|||||||||\n", "t.score:3: more than 9 channels"},
        {"order 0\n00   A-1 01 ...\n", "t.score:2: a pattern line before any 'pattern'"},
        {"order 0\npattern 3\npattern 3\n", "t.score:3: pattern 3 is written twice"},
        {"order 0\npattern 32\n", "t.score:2: pattern 32 is outside 0-31"},
        {"speed 32\norder 0\n", "t.score:1: speed 32 is outside 0-31"},
        {"instrument 01  00 00\norder 0\n", "t.score:1: write: instrument N and 11 hex bytes"},
        {"instrument 01  00 00 00 00 00 00 00 00 00 00 0G\n", "t.score:1: register byte '0G'"},
        {"instrument 01  00 00 00 00 00 00 00 00 00 00 00\ninstrument 01  00 00 00 00 00 00 00 00 "
         "00 00 00\n",
         "t.score:2: instrument 01 is defined twice"},
        {"order j0\n", "t.score:1: order entry 0 must be a pattern"},
        {"order 0 j2 j1\n", "t.score:1: jumps in the order list lead only to jumps"},
        {"order 0 j5\n", "t.score:1: a jump goes past the end of the order list"},
        {"order\n", "t.score:1: the order list is empty"},
        {"speed 3\n\n", "t.score: the score has no order list"},
        {"", "t.score: the score has no order list"},
        {"tempo 5\norder 0\n", "t.score:1: 'tempo' is not a score word"},
        {std::string("te\0\x1b[2Jmpo 5\n", 13),
         "t.score:1: 'te\\x00\\x1B[2Jmpo' is not a score word"},
        {"description \"caf\xc3\xa9\"\norder 0\n",
         "t.score:1: the description holds plain text only"},
    };
    for (const auto& c : cases) {
        try {
            // The parsed song is dropped, as only the exception matters. An accepted score is
            // recorded as a failure and the loop goes on to the remaining cases.
            radc::parse_score(c.score, "t.score");
            ADD_FAILURE() << "accepted: " << c.score;
        } catch (const radc::ScoreError& e) {
            // rfind from position 0 tests for a prefix, so a message may go on after the expected
            // text, as the entry that stops at effect 'G12' allows.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// The song is built in memory, without the parser. A full record takes 4 bytes, so a line of 9
// channels takes 1 + 36 = 37, a pattern 64 * 37 = 2,368, and 32 patterns 75,776 bytes, more than a
// 16-bit offset can reach.
TEST(Radc, RefusesAModuleBeyondSixteenBitOffsets)
{
    radc::Song song;
    song.order = {0};
    radc::Cell full{true, 9, 3, 1, 0xC, 40};
    for (auto& p : song.patterns) {
        // Each pattern is optional and starts out absent, so it has to be created before its lines
        // can be filled.
        p.emplace();
        for (auto& line : p->lines) {
            line.fill(full);
        }
    }
    EXPECT_THROW(radc::write_rad(song), std::length_error);
}

}  // namespace
