// The show's tune: the score compiles to the committed module, and the module has the layout,
// the contents and the timing that the player and the show are built around.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "assets/assets.h"
#include "tools/radc/rad_figures.h"
#include "tools/radc/rad_write.h"
#include "tools/radc/score.h"
#include "tools/radinfo/module_figures.h"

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

std::set<int> parameters(const radc::EffectFigures& e)
{
    std::set<int> s;
    for (int v = 0; v < 256; ++v) {
        if (e.parameters[v]) {
            s.insert(v);
        }
    }
    return s;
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
    radc::Figures f = radc::module_figures(committed());
    EXPECT_EQ(f.size, 10213u);
    EXPECT_EQ(std::string(committed().begin(), committed().begin() + 4), "RAD ");
    EXPECT_EQ(f.version, 0x10);
    EXPECT_EQ(f.flags, 0x83);
    EXPECT_EQ(f.description_bytes, 36u);
    EXPECT_EQ(committed()[54], 0);
    EXPECT_EQ(f.instrument_list, 55u);
    EXPECT_EQ(f.instrument_list_end, 139u);
    const struct {
        int number;
        size_t offset;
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
        EXPECT_EQ(f.instruments[i].number, instruments[i].number);
        EXPECT_EQ(f.instruments[i].offset, instruments[i].offset);
        EXPECT_EQ(f.instruments[i].registers, instruments[i].registers) << instruments[i].number;
    }
    EXPECT_EQ(f.order_count_offset, 140u);
    EXPECT_EQ(f.order, (std::vector<uint8_t>{2, 1, 0, 3, 2, 1, 0, 3, 4, 5, 2, 1, 0, 3, 4, 5}));
    EXPECT_EQ(f.pattern_table, 157u);
}

TEST(Tune, PatternLayout)
{
    radc::Figures f = radc::module_figures(committed());
    const uint16_t offsets[6] = {221, 2010, 3799, 5614, 7305, 8759};
    const size_t bytes[6] = {1789, 1789, 1815, 1691, 1454, 1454};
    for (int p = 0; p < 32; ++p) {
        EXPECT_EQ(f.pattern_offsets[p], p < 6 ? offsets[p] : 0) << p;
        if (p >= 6) {
            continue;
        }
        EXPECT_EQ(f.pattern_bytes[p], bytes[p]) << p;
        EXPECT_EQ(f.line_records[p], 64) << p;
        EXPECT_EQ(f.last_flag_line[p], 63) << p;
        EXPECT_EQ(f.speed_channel[p], p < 3 ? 6 : 7) << p;
    }
    EXPECT_TRUE(f.lines_ascending);
    EXPECT_TRUE(f.patterns_back_to_back);
    EXPECT_TRUE(f.swing);
    EXPECT_EQ(f.min_records_per_line, 4);
    EXPECT_EQ(f.max_records_per_line, 9);
}

TEST(Tune, NoteRecords)
{
    radc::Figures f = radc::module_figures(committed());
    EXPECT_EQ(f.note_records, 2506);
    EXPECT_EQ(f.note_and_instrument, 864);
    EXPECT_EQ(f.key_off_without_instrument, 1);
    EXPECT_EQ(f.note_without_instrument, 0);
    EXPECT_EQ(f.effect_only, 1641);
    EXPECT_EQ(f.notes_used,
              1 << 2 | 1 << 4 | 1 << 5 | 1 << 7 | 1 << 9 | 1 << 11 | 1 << 12 | 1 << 15);
    EXPECT_EQ(f.octaves_used, 0x1F);
    EXPECT_EQ(f.channels_used, 0x1FF);
    std::set<int> referenced;
    for (int i = 0; i < 32; ++i) {
        if (f.instrument_references[i]) {
            referenced.insert(i);
        }
    }
    EXPECT_EQ(referenced, (std::set<int>{1, 2, 3, 4, 5, 11, 12, 17}));
    EXPECT_EQ(f.instrument_references[4], 1);
    ASSERT_EQ(f.undefined_instrument_references.size(), 1u);
    const radc::NotePlace& u = f.undefined_instrument_references[0];
    EXPECT_EQ(u.pattern, 1);
    EXPECT_EQ(u.line, 6);
    EXPECT_EQ(u.channel, 2);
    EXPECT_EQ(u.note_byte, 0x34);
    EXPECT_EQ(u.command, 0x4C);
    EXPECT_EQ(u.parameter, 40);
    EXPECT_EQ(f.first_record.pattern, 2);
    EXPECT_EQ(f.first_record.channel, 0);
    EXPECT_EQ(f.first_record.note_byte, 0x19);
    EXPECT_EQ(f.first_record.command, 0xC0);
}

TEST(Tune, Effects)
{
    radc::Figures f = radc::module_figures(committed());
    const struct {
        int effect, records, low, high;
    } used[] = {{0x1, 17, 1, 50}, {0x2, 181, 1, 40},  {0x3, 12, 4, 40},
                {0xA, 73, 0, 9},  {0xC, 1423, 0, 51}, {0xF, 384, 3, 4}};
    int checked = 0;
    for (int e = 1; e < 16; ++e) {
        const radc::EffectFigures& x = f.effects[e];
        bool listed = false;
        for (const auto& u : used) {
            if (u.effect != e) {
                continue;
            }
            listed = true;
            ++checked;
            EXPECT_EQ(x.records, u.records) << e;
            std::set<int> p = parameters(x);
            ASSERT_FALSE(p.empty());
            EXPECT_EQ(*p.begin(), u.low) << e;
            EXPECT_EQ(*p.rbegin(), u.high) << e;
        }
        if (!listed) {
            EXPECT_EQ(x.records, 0) << e;
        }
    }
    EXPECT_EQ(checked, 6);
    EXPECT_EQ(f.effects[3].with_note, 8);
    EXPECT_EQ(parameters(f.effects[0xC]), (std::set<int>{0, 30, 40, 44, 50, 51}));
}

TEST(Tune, OnePass)
{
    radc::Figures f = radc::module_figures(committed());
    EXPECT_EQ(f.ticks_per_pass, 3584);
    EXPECT_EQ(f.slide_pitch.low, 285);
    EXPECT_EQ(f.slide_pitch.high, 1591);
    EXPECT_GE(f.note_pitch.low, 285);
    EXPECT_LE(f.note_pitch.high, 1591);
    EXPECT_EQ(f.tone_target.low, 434);
    EXPECT_EQ(f.tone_target.high, 1492);
}

// radinfo reads the module with the player's own format reader and counts the pass with the
// player itself: its figures must be the ones above.
TEST(Tune, RadinfoAgrees)
{
    radc::Figures f = radc::module_figures(committed());
    radinfo::ModuleFigures r;
    ASSERT_FALSE(radinfo::read_figures(committed(), r));
    EXPECT_EQ(r.size, f.size);
    EXPECT_EQ(r.version, f.version);
    EXPECT_EQ(r.flags, f.flags);
    EXPECT_EQ(r.description_bytes, f.description_bytes);
    EXPECT_EQ(r.instrument_list, f.instrument_list);
    ASSERT_EQ(r.instruments.size(), f.instruments.size());
    for (size_t i = 0; i < f.instruments.size(); ++i) {
        EXPECT_EQ(r.instruments[i].first, f.instruments[i].number);
        EXPECT_EQ(r.instruments[i].second, f.instruments[i].offset);
    }
    EXPECT_EQ(r.orders, f.order);
    EXPECT_EQ(r.pattern_table, f.pattern_table);
    for (int p = 0; p < 32; ++p) {
        EXPECT_EQ(r.patterns[p].offset, f.pattern_offsets[p]) << p;
        if (!f.pattern_offsets[p]) {
            continue;
        }
        EXPECT_EQ(r.patterns[p].bytes, f.pattern_bytes[p]) << p;
        EXPECT_EQ(r.patterns[p].counts.line_records, f.line_records[p]) << p;
    }
    EXPECT_EQ(r.total.note_records, f.note_records);
    EXPECT_EQ(r.total.note_and_instrument, f.note_and_instrument);
    EXPECT_EQ(r.total.key_off, f.key_off_without_instrument);
    EXPECT_EQ(r.total.note_only + r.total.key_off_and_instrument, 0);
    EXPECT_EQ(r.total.effect_only, f.effect_only);
    EXPECT_EQ(r.total.fewest_per_line, f.min_records_per_line);
    EXPECT_EQ(r.total.most_per_line, f.max_records_per_line);
    EXPECT_EQ(r.notes, (std::set<int>{2, 4, 5, 7, 9, 11, 12, 15}));
    EXPECT_EQ(r.octaves, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(r.channels, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(r.instruments_referenced, (std::set<int>{1, 2, 3, 4, 5, 11, 12, 17}));
    ASSERT_EQ(r.undefined_instruments.size(), 1u);
    const radinfo::Place& u = r.undefined_instruments.at(4);
    EXPECT_EQ(u.pattern, 1);
    EXPECT_EQ(u.line, 6);
    EXPECT_EQ(u.channel, 2);
    for (int e = 1; e < 16; ++e) {
        const radc::EffectFigures& mine = f.effects[e];
        auto it = r.effects.find(e);
        if (!mine.records) {
            EXPECT_TRUE(it == r.effects.end() || it->second.records == 0) << e;
            continue;
        }
        ASSERT_TRUE(it != r.effects.end()) << e;
        EXPECT_EQ(it->second.records, mine.records) << e;
        EXPECT_EQ(it->second.with_note, mine.with_note) << e;
        EXPECT_EQ(it->second.parameters, parameters(mine)) << e;
    }
    EXPECT_EQ(r.pass_ticks, std::optional<uint32_t>(3584));
}

}  // namespace
