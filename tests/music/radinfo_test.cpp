/*
 * Tests a module inspection tool at three levels: read_figures, which validates a module and
 * gathers its statistics, trace_player, which records the player's chip writes tick by tick, and
 * the command itself through its exit code. The expected figures, error offsets and tick numbers
 * follow from the byte layout of small_module, so a change there means working them out again.
 * read_figures is stricter than the player: a jump as the first order entry is an error here,
 * while player_init accepts it.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "music/host/module_figures.h"
#include "music/music_timer.h"
#include "platform/host/chip_log.h"
#include "tests/music/fixtures.h"
#include "tools/radinfo/chip_trace.h"

namespace music_test {
namespace {

ModuleBuilder small_module()
{
    ModuleBuilder b;
    b.flags = 0x84;
    b.description = "ours";
    b.instruments = {{3, {}}, {17, {}}};
    b.orders = {1, 0x82, 0};
    // The records cover notes and key-offs with and without an instrument, and bare effects;
    // instrument 4 is used but not defined. A parameter byte is stored only with an effect, so
    // records take 3 or 4 bytes.
    b.patterns[0] = {{0, {{0, 0x80 | 0x21, 0x10}, {8, 0x0F, 0x00}}}, {63, {{1, 0x00, 0x0C, 40}}}};
    b.patterns[1] = {{2, {{2, 0x45, 0x30}, {4, 0x4C, 0x43, 9}, {5, 0x00, 0x03, 20}}},
                     {5, {{3, 0x00, 0x01, 7}, {3, 0x3F, 0x30}, {6, 0x22, 0x00}}}};
    return b;
}

TEST(Radinfo, FiguresOfAValidModule)
{
    const std::vector<uint8_t> module = small_module().build();
    music_host::ModuleFigures f;
    ASSERT_FALSE(music_host::read_figures(module, f).has_value());
    EXPECT_EQ(f.size, module.size());
    EXPECT_EQ(f.flags, 0x84);
    EXPECT_EQ(f.description_bytes, 4u);
    // The header's 18 bytes, four letters and a zero put the first instrument number at 23 and its
    // data at 24. The list's closing zero is at 47 and the order count at 48.
    EXPECT_EQ(f.instruments, (std::vector<std::pair<int, uint16_t>>{{3, 24}, {17, 36}}));
    EXPECT_EQ(f.order_list, 49);
    EXPECT_EQ(f.orders, (std::vector<uint8_t>{1, 0x82, 0}));
    EXPECT_EQ(f.pattern_table, 52);
    // The table's 32 two-byte offsets fill 52 to 115. Pattern 0 has a line byte with two 3-byte
    // records and a line byte with one 4-byte record: 7 + 5 = 12.
    EXPECT_EQ(f.patterns[0].offset, 116);
    EXPECT_EQ(f.patterns[0].bytes, 12u);
    EXPECT_EQ(f.patterns[1].offset, 128);
    EXPECT_EQ(f.patterns[2].offset, 0);
    EXPECT_EQ(f.total.line_records, 4);
    // The five kinds below add up to this total: 3 + 1 + 1 + 1 + 3 = 9.
    EXPECT_EQ(f.total.note_records, 9);
    EXPECT_EQ(f.total.note_and_instrument, 3);
    EXPECT_EQ(f.total.note_only, 1);
    EXPECT_EQ(f.total.key_off_and_instrument, 1);
    EXPECT_EQ(f.total.key_off, 1);
    EXPECT_EQ(f.total.effect_only, 3);
    EXPECT_EQ(f.total.fewest_per_line, 1);
    EXPECT_EQ(f.total.most_per_line, 3);
    EXPECT_EQ(f.notes, (std::set<int>{1, 2, 5, 12, 15}));
    EXPECT_EQ(f.octaves, (std::set<int>{0, 2, 3, 4}));
    EXPECT_EQ(f.channels, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 8}));
    EXPECT_EQ(f.instruments_referenced, (std::set<int>{3, 4, 17}));
    ASSERT_EQ(f.undefined_instruments.size(), 1u);
    EXPECT_EQ(f.undefined_instruments.at(4).pattern, 1);
    EXPECT_EQ(f.undefined_instruments.at(4).line, 2);
    EXPECT_EQ(f.undefined_instruments.at(4).channel, 4);
    EXPECT_EQ(f.effects.size(), 3u);
    EXPECT_EQ(f.effects.at(0x3).records, 2);
    EXPECT_EQ(f.effects.at(0x3).with_note, 1);
    EXPECT_EQ(f.effects.at(0x3).parameters, (std::set<int>{9, 20}));
    EXPECT_EQ(f.effects.at(0xC).parameters, (std::set<int>{40}));
    EXPECT_EQ(f.effects.at(0x1).records, 1);
    // Pattern 1 (64 lines of 4 ticks), the jump, pattern 0 (64 lines), back to entry 0.
    EXPECT_EQ(f.pass_ticks, 2u * 64 * 4);
    const std::string text = music_host::describe(f);
    EXPECT_NE(text.find("undefined: 4 (first in pattern 1, line 2, channel 4)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("512 ticks, 10.24 s"), std::string::npos) << text;
}

TEST(Radinfo, PassThatNeverComesBack)
{
    ModuleBuilder b;
    // The last entry jumps back to position 1, so entries 1 and 2 repeat and entry 0 never comes
    // round again. The module is valid but has no pass length.
    b.orders = {0, 1, 0x81};
    b.patterns[1] = {{0, {{0, 0x00, 0x0F, 1}}}};
    music_host::ModuleFigures f;
    ASSERT_FALSE(music_host::read_figures(b.build(), f).has_value());
    EXPECT_FALSE(f.pass_ticks.has_value());
}

TEST(Radinfo, NamesWhatBreaksTheFormatAndWhere)
{
    const std::vector<uint8_t> good = small_module().build();
    struct Case {
        const char* what;
        std::vector<uint8_t> module;
        std::string message;
        uint32_t offset;
    };
    std::vector<Case> cases;
    // The byte altered and the offset reported can differ: making entry 2 at byte 51 a jump to 1
    // is reported at byte 50, where entry 1 enters the cycle.
    auto changed = [&](const char* what, size_t at, uint8_t value, std::string message,
                       uint32_t offset) {
        std::vector<uint8_t> m = good;
        m[at] = value;
        cases.push_back({what, m, message, offset});
    };
    cases.push_back({"empty file", {}, "shorter than the 18-byte header", 0});
    cases.push_back({"cut in the header",
                     {good.begin(), good.begin() + 10},
                     "shorter than the 18-byte header",
                     10});
    changed("bad signature", 2, 'T', "no \"RAD \" signature", 0);
    changed("version 0x11", 16, 0x11, "version is not 0x10", 16);
    cases.push_back({"cut in the description",
                     {good.begin(), good.begin() + 21},
                     "description has no zero byte",
                     18});
    cases.push_back({"cut in an instrument",
                     {good.begin(), good.begin() + 30},
                     "instrument list runs past the end",
                     23});
    cases.push_back({"cut in the pattern table",
                     {good.begin(), good.begin() + 80},
                     "pattern table runs past the end",
                     52});
    changed("order count 0", 48, 0, "order count is 0", 48);
    changed("instrument 40", 23, 40, "instrument number 40, above 31", 23);
    changed("jump cycle", 51, 0x81, "order entry 1 starts jumps that lead only to each other", 50);
    changed("jump past the list", 50, 0x83, "order entry 1 jumps to position 3, past the 3 entries",
            50);
    changed("first entry a jump", 49, 0x81, "order entry 0 is a jump", 49);
    changed("pattern 32", 51, 32, "order entry 2 names pattern 32, above 31", 51);
    // Byte 53 is the high half of pattern 0's little-endian offset: 0x0074 becomes 0x4074, or
    // 16500.
    changed("offset past the end", 53, 0x40,
            "pattern 0 data at 16500 lies outside the pattern area", 52);
    changed("channel 9", 117, 9, "pattern 0 line 0 names channel 9, above 8", 117);
    changed("note 13", 121, 0x0D, "pattern 0 line 0 has note 13, not 1-12 or 15", 121);
    changed("line 64", 123, 0x80 | 64, "pattern 0 has line number 64, above 63", 123);
    changed("lines out of order", 123, 0x80, "pattern 0 line 0 comes after line 0", 123);
    changed("last line flag missing", 123, 63, "pattern 0 line 2 comes after line 63", 128);
    cases.push_back({"cut in a note record",
                     {good.begin(), good.end() - 1},
                     "pattern 1 line 5 has a note record running past the end",
                     static_cast<uint32_t>(good.size() - 3)});
    for (const Case& c : cases) {
        music_host::ModuleFigures f;
        const auto error = music_host::read_figures(c.module, f);
        ASSERT_TRUE(error.has_value()) << c.what;
        // rfind from position 0 can match only at the start, so the message may continue with
        // further text.
        EXPECT_EQ(error->what.rfind(c.message, 0), 0u) << c.what << ": " << error->what;
        EXPECT_EQ(error->offset, c.offset) << c.what << ": " << error->what;
    }
}

TEST(Radinfo, TraceIsThePlayersWritesTickByTick)
{
    const std::vector<uint8_t> module = small_module().build();
    const std::vector<radinfo::TracedTick> trace = radinfo::trace_player(module, 12);
    ASSERT_EQ(trace.size(), 13u);
    EXPECT_EQ(trace[0].writes.size(), 217u);
    EXPECT_TRUE(trace[1].writes.empty());  // pattern 1 starts at line 2
    EXPECT_TRUE(trace[8].writes.empty());
    ASSERT_FALSE(trace[9].writes.empty());  // line 2, speed 4
    EXPECT_EQ(trace[9].writes[0].reg, 0xB2);
    for (size_t t = 1; t < trace.size(); ++t) {
        for (const Opl2Write& w : trace[t].writes) {
            // This is a lower bound only: tick t comes no earlier than t - 1 tick lengths after
            // the last start-up write.
            EXPECT_GE(w.clock, trace[0].writes.back().clock + (t - 1) * MUSIC_TICK_CLOCKS);
        }
    }
    std::stringstream text;
    // The round trip through text requires write_trace to produce what read_chip_log accepts, with
    // the writes equal and in the same order.
    radinfo::write_trace(trace, text);
    std::vector<Opl2Write> all;
    for (const radinfo::TracedTick& tick : trace) {
        all.insert(all.end(), tick.writes.begin(), tick.writes.end());
    }
    std::vector<Opl2Write> read;
    std::string error;
    ASSERT_TRUE(host::read_chip_log(text, read, error)) << error;
    EXPECT_EQ(read, all);
}

TEST(Radinfo, ExitCodes)
{
    char path[] = "/tmp/radinfo_test_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    auto run = [&](const std::vector<uint8_t>& bytes, const std::string& options) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the command opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::string command =
            std::string(RADINFO) + " " + options + " " + path + " >/dev/null 2>&1";
        return WEXITSTATUS(std::system(command.c_str()));
    };
    const std::vector<uint8_t> good = small_module().build();
    EXPECT_EQ(run(good, ""), 0);
    EXPECT_EQ(run(good, "--trace 100"), 0);
    // 60 bytes end inside the pattern table, so the module is invalid and the code is 1. Bad
    // options give 2 even with a valid module.
    EXPECT_EQ(run({good.begin(), good.begin() + 60}, ""), 1);
    EXPECT_EQ(run(good, "--trace many"), 2);
    std::remove(path);
    EXPECT_EQ(run(good, "--bogus"), 2);
    // run wrote the file again after the first removal, so it has to be removed once more.
    std::remove(path);
}

}  // namespace
}  // namespace music_test
