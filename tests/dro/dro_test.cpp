/*
 * Builds DRO files and chip logs in memory and checks that both turn into the same kind of
 * capture: a snapshot of register values and a list of writes timed from the first key-on.
 * read_dro() parses a file, capture_chip_log() filters a log of chip writes, and compare()
 * describes the first difference between two captures, or returns an empty string when they agree.
 */
#include "tools/dro/dro.h"

#include <gtest/gtest.h>

namespace {

// Codes in DOSBox's OPL2 codemap.
uint8_t code_of(uint8_t reg)
{
    // A file names a register by its position in the codemap, so this searches the map backwards
    // from register to code.
    const std::vector<uint8_t> codemap = dro::opl2_codemap();
    for (size_t i = 0; i < codemap.size(); ++i) {
        if (codemap[i] == reg) {
            return static_cast<uint8_t>(i);
        }
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value is still
    // returned.
    ADD_FAILURE() << "no code for register " << int(reg);
    return 0;
}

// The file's header carries these two codes, so the reader learns from there which codes are
// delays.
constexpr uint8_t SHORT_DELAY = 0x7E, LONG_DELAY = 0x7F;

// A DRO 2.0 file holding these pairs.
std::vector<uint8_t> dro_file(const std::vector<std::pair<uint8_t, uint8_t>>& pairs)
{
    std::vector<uint8_t> file = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 2, 0, 0, 0};
    const uint32_t count = static_cast<uint32_t>(pairs.size());
    for (int i = 0; i < 4; ++i) {
        // The count is in pairs, not bytes, with the low byte first.
        file.push_back(static_cast<uint8_t>(count >> (8 * i)));
    }
    file.insert(file.end(), {0, 0, 0, 0});  // length in ms, unused
    const std::vector<uint8_t> codemap = dro::opl2_codemap();
    // The codemap's length comes last, because the map follows directly and the pairs begin where
    // it ends.
    file.insert(file.end(), {2, 0, 0, SHORT_DELAY, LONG_DELAY, uint8_t(codemap.size())});
    file.insert(file.end(), codemap.begin(), codemap.end());
    for (auto [code, value] : pairs) {
        file.insert(file.end(), {code, value});
    }
    return file;
}

// 0x31 in register 0xB0 has the key-on bit 0x20 set, so that write opens the timed list at time 0
// and what came before forms the snapshot. A short delay of n lasts n + 1 ms and a long one (n +
// 1) * 256 ms: 9 gives 10 ms, and 0 adds 256 ms, which puts the last write at 266 ms.
TEST(ReadDro, SplitsTheSnapshotAtTheKeyOnAndSumsDelays)
{
    const std::vector<uint8_t> file = dro_file({
        {code_of(0x20), 0x01},
        {uint8_t(code_of(0x40) | 0x80), 0x3F},  // second bank: ignored
        {code_of(0x60), 0xF0},
        {code_of(0xB0), 0x31},
        {SHORT_DELAY, 9},
        {code_of(0xA0), 0x98},
        {LONG_DELAY, 0},
        {code_of(0xB0), 0x11},
    });
    dro::Capture capture;
    std::string error;
    ASSERT_TRUE(dro::read_dro(file, capture, error)) << error;
    EXPECT_EQ(capture.snapshot, (std::map<uint8_t, uint8_t>{{0x20, 0x01}, {0x60, 0xF0}}));
    ASSERT_EQ(capture.writes.size(), 3u);
    EXPECT_EQ(capture.writes[0].time_us, 0u);
    EXPECT_EQ(capture.writes[1].time_us, 10000u);
    EXPECT_EQ(capture.writes[1].reg, 0xA0);
    EXPECT_EQ(capture.writes[2].time_us, 266000u);
    EXPECT_EQ(capture.writes[2].value, 0x11);
}

TEST(ReadDro, RejectsMalformedFiles)
{
    const std::vector<uint8_t> good = dro_file({{code_of(0xB0), 0x31}});
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* error;
    };
    std::vector<Case> cases = {
        {"signature", good, "signature"},
        {"version", good, "version 1.0"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), "ends before"},
        {"code", dro_file({{0x7A, 0x00}}), "outside the codemap"},
    };
    // These edits damage the copies held in the table; good itself stays intact.
    cases[0].file[0] = 'X';
    cases[1].file[8] = 1;
    for (const Case& c : cases) {
        dro::Capture capture;
        std::string error;
        EXPECT_FALSE(dro::read_dro(c.file, capture, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(CaptureChipLog, KeepsWhatDosboxKeeps)
{
    const uint64_t ms = 14318;  // master clocks, a little under 1 ms
    const std::vector<Opl2Write> log = {
        {100, 0x01, 0x20},            // snapshot
        {200, 0x04, 0x60},            // timer control: never captured
        {300, 0x40, 0x00},            // zero: not in the snapshot
        {400, 0xA0, 0x98},            // snapshot
        {500, 0xB0, 0x11},            // key register, no key-on: not in the snapshot
        {1000, 0xB0, 0x31},           // the first key-on starts the capture
        {1000 + 5 * ms, 0xA0, 0x98},  // unchanged: dropped
        {1000 + 20 * ms, 0xA0, 0x99},
        {1000 + 30 * ms, 0x02, 0x10},  // timer: never captured
    };
    const dro::Capture capture = dro::capture_chip_log(log);
    EXPECT_EQ(capture.snapshot, (std::map<uint8_t, uint8_t>{{0x01, 0x20}, {0xA0, 0x98}}));
    // The second 0xA0 = 0x98 is dropped although no timed write set it before: the snapshot
    // already holds that value. The next timed write is therefore 0x99.
    ASSERT_EQ(capture.writes.size(), 2u);
    EXPECT_EQ(capture.writes[0].reg, 0xB0);
    EXPECT_EQ(capture.writes[0].time_us, 0u);
    EXPECT_EQ(capture.writes[1].value, 0x99);
    // Times count from the key-on at clock 1000 and are cut to whole microseconds: 20 * 14,318
    // clocks at 14.31818 MHz are 19,999.7.
    EXPECT_EQ(capture.writes[1].time_us, 19999u);
}

TEST(Compare, NamesTheFirstDifference)
{
    const dro::Capture a = {{{0x20, 0x01}}, {{0, 0xB0, 0x31}, {10000, 0xA0, 0x98}}};
    dro::Capture b = a;
    EXPECT_EQ(dro::compare(a, b, 1), "");
    b.writes[1].time_us = 11000;
    // A difference equal to the tolerance passes: 11 ms against 10 ms at 1 ms. At 12 ms the second
    // write is reported, and writes are numbered from 0.
    EXPECT_EQ(dro::compare(a, b, 1), "");
    b.writes[1].time_us = 12000;
    EXPECT_NE(dro::compare(a, b, 1).find("write 1"), std::string::npos);
    b = a;
    b.snapshot[0x20] = 0x02;
    EXPECT_NE(dro::compare(a, b, 1).find("snapshot register 20"), std::string::npos);
    b = a;
    b.writes.pop_back();
    EXPECT_NE(dro::compare(a, b, 1).find("2 writes, ours 1"), std::string::npos);
    // The last argument lets our capture end early, but the writes it does have are still
    // compared, as the changed value below shows.
    EXPECT_EQ(dro::compare(a, b, 1, true), "");
    b.writes[0].value = 0x32;
    EXPECT_NE(dro::compare(a, b, 1, true).find("write 0"), std::string::npos);
}

// DOSBox counts whole milliseconds at the key-on and at each write: a write 1.79 ms after the
// key-on shows as 1 or 2 ms, 3 when its machine ran it 0.21 ms later. Compared in that
// resolution, none of them is a difference with 1 ms of tolerance, and 0.79 ms to spare at 1.
TEST(Compare, TimesAgreeWithinTheCapturesResolution)
{
    dro::Capture ours = {{}, {{0, 0xB0, 0x31}, {1790, 0xA0, 0x98}}};
    for (const uint64_t dosbox_ms : {1, 2, 3}) {
        dro::Capture dosbox = {{}, {{0, 0xB0, 0x31}, {dosbox_ms * 1000, 0xA0, 0x98}}};
        // Only the DOSBox side is coarse; our times keep their microseconds.
        dosbox.resolution_us = dro::DRO_RESOLUTION_US;
        EXPECT_EQ(dro::compare(dosbox, ours, 1), "") << dosbox_ms;
        // 3 ms is 1.21 ms away from 1.79, more than the resolution alone covers, so it is left out
        // at zero tolerance.
        if (dosbox_ms < 3) {
            EXPECT_EQ(dro::compare(dosbox, ours, 0), "") << dosbox_ms;
        }
    }
    // 4 ms is 2.21 ms away, beyond resolution and tolerance together. The whole message is
    // compared, so its wording and number format are fixed here.
    dro::Capture late = {{}, {{0, 0xB0, 0x31}, {4000, 0xA0, 0x98}}};
    late.resolution_us = dro::DRO_RESOLUTION_US;
    EXPECT_EQ(dro::compare(late, ours, 1),
              "write 1: DOSBox A0=98 at 4.000 ms, ours A0=98 at 1.790 ms");
}

}  // namespace
