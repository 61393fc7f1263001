// Esc held down from 100 seeded moments spread over the whole show: the credits, the picture
// decode, the typing, the holds after a page and after a pass, the final fade. Before the
// text writer Esc does nothing; after the writer starts, the show ends at the first look at
// the keyboard after the press, which comes after the next glyph and its tick. Every run
// ends through the same shutdown, with the exit state put back.
#include <gtest/gtest.h>

#include <random>

#include "tests/reliability/show_run.h"

namespace {

using show::ESC_MAKE;
using show::TICK_CLOCKS;

constexpr int SHARDS = 10;
constexpr int MOMENTS_PER_SHARD = 10;

struct Span {
    uint64_t from, to;  // [from, to)
};

// The stretches of each kind in a show without Esc.
struct Kinds {
    std::vector<std::vector<Span>> spans;
    std::vector<const char*> names;
    size_t keyboard_reads;
};

const Kinds& kinds()
{
    static const Kinds k = [] {
        const show::Run run = show::run_show({});
        std::vector<Span> glyph, page_hold, pass_hold;
        const std::vector<show::KeyboardRead>& reads = run.keyboard_reads;
        for (size_t i = 0; i + 1 < reads.size(); ++i) {
            const Span gap = {reads[i].clock, reads[i + 1].clock};
            const uint64_t ticks = (gap.to - gap.from) / TICK_CLOCKS;
            (ticks < 5 ? glyph : ticks < 30 ? page_hold : pass_hold).push_back(gap);
        }
        Kinds kinds;
        kinds.spans = {{{0, run.graphics_mode_clock}},
                       {{run.graphics_mode_clock, run.picture_palette_clock}},
                       glyph,
                       page_hold,
                       pass_hold,
                       {{run.final_fade_clock, run.end_clock}}};
        kinds.names = {"credits",   "picture decode", "typing",
                       "page hold", "pass hold",      "final fade"};
        kinds.keyboard_reads = reads.size();
        return kinds;
    }();
    return k;
}

class EscAnywhere : public testing::TestWithParam<int> {};

TEST_P(EscAnywhere, EndsAtTheFirstLookAfterThePress)
{
    const Kinds& k = kinds();
    for (const std::vector<Span>& spans : k.spans) {
        ASSERT_FALSE(spans.empty());
        ASSERT_LT(spans[0].from, spans[0].to);
    }
    std::mt19937_64 random(static_cast<uint64_t>(GetParam()) * 7919 + 1);
    for (int i = 0; i < MOMENTS_PER_SHARD; ++i) {
        const size_t kind = (GetParam() * MOMENTS_PER_SHARD + i) % k.spans.size();
        const std::vector<Span>& spans = k.spans[kind];
        const Span span = spans[random() % spans.size()];
        const uint64_t press = span.from + random() % (span.to - span.from);
        SCOPED_TRACE(testing::Message()
                     << "Esc at clock " << press << " (" << press / double(MASTER_CLOCK_HZ)
                     << " s, " << k.names[kind] << ")");

        const show::Run run = show::run_show({{press, ESC_MAKE}});
        const std::vector<show::KeyboardRead>& reads = run.keyboard_reads;
        ASSERT_FALSE(reads.empty());
        size_t first_after = 0;
        while (first_after < reads.size() && reads[first_after].clock < press) {
            ++first_after;
        }
        for (size_t r = 0; r < first_after; ++r) {
            ASSERT_NE(reads[r].scan_code, ESC_MAKE) << "read " << r << " before the press";
        }
        if (first_after == reads.size()) {
            // Pressed after the writer's last look: the show ran its three passes.
            EXPECT_EQ(reads.size(), k.keyboard_reads);
        } else {
            EXPECT_EQ(reads.size(), first_after + 1) << "the show went on after Esc";
            EXPECT_EQ(reads.back().scan_code, ESC_MAKE);
        }
        for (uint64_t move : run.window_moves) {
            EXPECT_LT(move, run.final_fade_clock) << "a glyph drawn after the writer ended";
        }
        for (const std::string& fault : show::exit_state_faults(run)) {
            ADD_FAILURE() << fault;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, EscAnywhere, testing::Range(0, SHARDS));

}  // namespace
