// The show's tune: the score compiles to the committed module, and the module has the layout,
// the contents and the timing that the player and the show are built around.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "assets/assets.h"
#include "music/host/module_figures.h"
#include "music/host/module_play.h"
#include "music/rad_format.h"
#include "platform/host/machine.h"
#include "tests/fnv1a.h"
#include "tools/radc/rad_write.h"
#include "tools/radc/score.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(std::string(SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const std::vector<uint8_t>& committed()
{
    static const std::vector<uint8_t> bytes = read_file("assets/blocks/rad_module.rad");
    return bytes;
}

const music_host::ModuleFigures& figures()
{
    static const music_host::ModuleFigures f = [] {
        music_host::ModuleFigures f;
        const auto error = music_host::read_figures(committed(), f);
        EXPECT_FALSE(error) << error->what;
        return f;
    }();
    return f;
}

// The set-speed records of each line of a pattern, read with the player's own reader.
struct SpeedRecords {
    int line;
    std::vector<std::pair<int, int>> channel_and_speed;
};
std::vector<SpeedRecords> speed_records(uint16_t pattern)
{
    const RadBytes module = {committed().data(), static_cast<uint32_t>(committed().size())};
    std::vector<SpeedRecords> lines;
    uint32_t p = pattern;
    for (bool last_line = false; !last_line;) {
        const uint8_t line_byte = module.data[p++];
        last_line = line_byte & RAD_LAST_RECORD;
        lines.push_back({line_byte & RAD_LINE_NUMBER, {}});
        RadNoteRecord r;
        do {
            EXPECT_TRUE(rad_read_note(module, p, r));
            if (rad_effect(r.command) == RAD_SET_SPEED) {
                lines.back().channel_and_speed.push_back(
                    {r.channel_byte & RAD_CHANNEL, r.parameter});
            }
            p += r.bytes;
        } while (!(r.channel_byte & RAD_LAST_RECORD));
    }
    return lines;
}

TEST(Tune, ScoreCompilesToTheCommittedModule)
{
    std::vector<uint8_t> text = read_file("assets/music/theme.score");
    std::vector<uint8_t> built =
        radc::write_rad(radc::parse_score(std::string(text.begin(), text.end()), "theme.score"));
    ASSERT_EQ(built.size(), committed().size());
    EXPECT_TRUE(built == committed()) << "run: make tune";
    ASSERT_EQ(RAD_MODULE_SIZE, committed().size());
    EXPECT_TRUE(std::equal(committed().begin(), committed().end(), RadModule));
}

TEST(Tune, HeaderInstrumentsAndOrder)
{
    const music_host::ModuleFigures& f = figures();
    EXPECT_EQ(f.size, 10213u);
    EXPECT_EQ(std::string(committed().begin(), committed().begin() + 4), "RAD ");
    EXPECT_EQ(f.version, 0x10);
    EXPECT_EQ(f.flags, 0x83);
    EXPECT_EQ(f.description_bytes, std::optional<uint32_t>(36));
    EXPECT_EQ(committed()[54], 0);
    EXPECT_EQ(f.instrument_list, 55u);
    const struct {
        int number;
        uint16_t offset;
        std::array<uint8_t, 11> registers;
    } instruments[] = {
        {1, 56, {0xC0, 0xE0, 0x03, 0x00, 0xF6, 0xA8, 0xF8, 0x58, 0x08, 0x00, 0x00}},
        {2, 68, {0xE2, 0xC2, 0x02, 0x0D, 0xF7, 0x50, 0xF6, 0xF6, 0x08, 0x01, 0x02}},
        {3, 80, {0x62, 0xC2, 0x09, 0x0D, 0xF0, 0x50, 0xF6, 0xF6, 0x08, 0x00, 0x01}},
        {5, 92, {0xE0, 0xCF, 0xC0, 0x00, 0x97, 0xF0, 0xF4, 0x84, 0x0E, 0x03, 0x00}},
        {11, 104, {0xE2, 0x82, 0x09, 0x0D, 0xF0, 0x60, 0xF6, 0xF6, 0x08, 0x00, 0x01}},
        {12, 116, {0xE2, 0x80, 0x02, 0x17, 0xF0, 0x60, 0xF6, 0xF6, 0x0C, 0x00, 0x02}},
        {17, 128, {0xC0, 0x50, 0x04, 0x00, 0xF6, 0xF2, 0x16, 0x52, 0x0E, 0x00, 0x03}},
    };
    ASSERT_EQ(f.instruments.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(f.instruments[i].first, instruments[i].number);
        EXPECT_EQ(f.instruments[i].second, instruments[i].offset);
        const auto record = committed().begin() + instruments[i].offset;
        EXPECT_TRUE(std::equal(record, record + 11, instruments[i].registers.begin()))
            << instruments[i].number;
    }
    EXPECT_EQ(committed()[139], 0);  // the instrument list's end
    EXPECT_EQ(f.order_list, 141u);
    EXPECT_EQ(f.orders, (std::vector<uint8_t>{2, 1, 0, 3, 2, 1, 0, 3, 4, 5, 2, 1, 0, 3, 4, 5}));
    EXPECT_EQ(f.pattern_table, 157u);
}

TEST(Tune, PatternLayout)
{
    const music_host::ModuleFigures& f = figures();
    const uint16_t offsets[6] = {221, 2010, 3799, 5614, 7305, 8759};
    const uint32_t bytes[6] = {1789, 1789, 1815, 1691, 1454, 1454};
    for (int p = 0; p < 32; ++p) {
        EXPECT_EQ(f.patterns[p].offset, p < 6 ? offsets[p] : 0) << p;
        if (p >= 6) {
            continue;
        }
        EXPECT_EQ(f.patterns[p].bytes, bytes[p]) << p;
        EXPECT_EQ(f.patterns[p].counts.line_records, 64) << p;
        // Back to back in number order, the last ending at the module's end.
        EXPECT_EQ(offsets[p] + bytes[p], p < 5 ? offsets[p + 1] : f.size) << p;
        // Swing: one set-speed record a line, 3 on even lines and 4 on odd ones, all on one
        // channel of the pattern.
        for (const SpeedRecords& line : speed_records(offsets[p])) {
            const std::vector<std::pair<int, int>> swing = {{p < 3 ? 6 : 7, line.line & 1 ? 4 : 3}};
            EXPECT_EQ(line.channel_and_speed, swing) << "pattern " << p << " line " << line.line;
        }
    }
    EXPECT_EQ(f.total.fewest_per_line, 4);
    EXPECT_EQ(f.total.most_per_line, 9);
}

TEST(Tune, NoteRecords)
{
    const music_host::ModuleFigures& f = figures();
    EXPECT_EQ(f.total.note_records, 2506);
    EXPECT_EQ(f.total.note_and_instrument, 864);
    EXPECT_EQ(f.total.key_off, 1);
    EXPECT_EQ(f.total.note_only + f.total.key_off_and_instrument, 0);
    EXPECT_EQ(f.total.effect_only, 1641);
    EXPECT_EQ(f.notes, (std::set<int>{2, 4, 5, 7, 9, 11, 12, 15}));
    EXPECT_EQ(f.octaves, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(f.channels, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(f.instruments_referenced, (std::set<int>{1, 2, 3, 4, 5, 11, 12, 17}));
    // Instrument 4 is named once and never defined: its note keys the channel with the
    // instrument it already has.
    ASSERT_EQ(f.undefined_instruments.size(), 1u);
    const music_host::Place& u = f.undefined_instruments.at(4);
    EXPECT_EQ(u.pattern, 1);
    EXPECT_EQ(u.line, 6);
    EXPECT_EQ(u.channel, 2);
    // The first record of the pattern that order entry 0 names.
    const RadBytes module = {committed().data(), static_cast<uint32_t>(committed().size())};
    RadNoteRecord first;
    ASSERT_TRUE(rad_read_note(module, f.patterns[2].offset + 1u, first));
    EXPECT_EQ(first.channel_byte & RAD_CHANNEL, 0);
    EXPECT_EQ(first.note, 0x19);
    EXPECT_EQ(first.command, 0xC0);
}

TEST(Tune, Effects)
{
    const music_host::ModuleFigures& f = figures();
    const struct {
        int effect, records, low, high;
    } used[] = {{0x1, 17, 1, 50}, {0x2, 181, 1, 40},  {0x3, 12, 4, 40},
                {0xA, 73, 0, 9},  {0xC, 1423, 0, 51}, {0xF, 384, 3, 4}};
    ASSERT_EQ(f.effects.size(), std::size(used));
    for (const auto& u : used) {
        ASSERT_EQ(f.effects.count(u.effect), 1u) << u.effect;
        const music_host::EffectFigures& x = f.effects.at(u.effect);
        EXPECT_EQ(x.records, u.records) << u.effect;
        EXPECT_EQ(*x.parameters.begin(), u.low) << u.effect;
        EXPECT_EQ(*x.parameters.rbegin(), u.high) << u.effect;
    }
    EXPECT_EQ(f.effects.at(3).with_note, 8);
    EXPECT_EQ(f.effects.at(0xC).parameters, (std::set<int>{0, 30, 40, 44, 50, 51}));
}

// The tune as the player plays it: one pass of 3,584 ticks (71.68 s), every pitch inside the
// chip's blocks.
TEST(Tune, OnePass)
{
    const music_host::ModuleFigures& f = figures();
    EXPECT_EQ(f.pass_ticks, std::optional<uint32_t>(3584));
    EXPECT_EQ(f.pitches.low, 285);
    EXPECT_EQ(f.pitches.high, 1591);
    EXPECT_EQ(f.tone_targets.low, 434);
    EXPECT_EQ(f.tone_targets.high, 1492);
}

// The tune's chip writes from start-up over its first pass, tick by tick, as the player
// makes them: a reviewed golden. Every behaviour of the player has tests of its own; this
// holds their sum for the one module the show plays. Reviewed when it was made: start-up's
// 217 writes; tick 0's first 14 those of the module's first record (key-off, instrument 12,
// A in octave 1); notes only on the 1,024 line ticks, 3 and 4 ticks apart; 3,064 writes of
// slides between them on 1,379 ticks; channel 8 in it; the pass's spectrogram (`make
// tune-review`) the tune's. A change of the digest is a change of what the show plays: look
// at the new log (TUNE_CHIP_LOG=FILE, or `radinfo --trace`) and say why in the commit.
TEST(Tune, OnePassIsTheReviewedChipLog)
{
    music_host::ModulePlay play;
    ASSERT_TRUE(music_host::start_module(RadModule, RAD_MODULE_SIZE, play));
    music_host::play_ticks(play, 3584);
    music_host::stop_module(play);
    const std::vector<Opl2Write>& log = host::machine().opl2.log;
    std::string writes;
    size_t count = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        // Start-up's writes as tick -1.
        const int64_t tick =
            i < play.start_up_writes ? -1 : music_host::tick_of(play, log[i].clock);
        if (tick >= 3584) {
            continue;
        }
        char line[32];
        std::snprintf(line, sizeof line, "%lld %02X %02X\n", static_cast<long long>(tick),
                      log[i].reg, log[i].value);
        writes += line;
        ++count;
    }
    if (const char* path = std::getenv("TUNE_CHIP_LOG")) {
        std::ofstream(path) << writes;
    }
    EXPECT_EQ(count, 41135u);
    EXPECT_EQ(fnv1a(writes.data(), writes.size()), 0x689b853b6343d11eull)
        << "TUNE_CHIP_LOG=FILE writes the log";
}

}  // namespace
