// The show's sound on the virtual PC: the show run to its end and one second past it, the
// chip heard through the machine's ports.
#include <gtest/gtest.h>

#include <algorithm>

#include "intro/host/show_run.h"
#include "platform/host/machine.h"

namespace {

struct ShowAudio {
    std::vector<int16_t> samples;
    std::vector<Opl2Write> log;
    uint64_t end_clock;
};

const ShowAudio& show_audio()
{
    static const ShowAudio audio = [] {
        host::Machine& m = intro_host::load_show();
        m.trace_enabled = false;
        EXPECT_EQ(intro_host::run_show(), 0);
        // The card sounds on at the DOS prompt: one more second of it.
        m.clock += MASTER_CLOCK_HZ;
        return ShowAudio{host::take_audio(m), m.opl2.log, m.clock};
    }();
    return audio;
}

size_t sample_of(uint64_t clock)
{
    return (clock + OPL2_SAMPLE_CLOCKS - 1) / OPL2_SAMPLE_CLOCKS;
}

uint64_t fnv1a(const int16_t* samples, size_t n)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; ++i) {
        for (int byte = 0; byte < 2; ++byte) {
            hash = (hash ^ ((static_cast<uint16_t>(samples[i]) >> (8 * byte)) & 0xFF)) *
                   0x100000001B3ull;
        }
    }
    return hash;
}

TEST(ShowAudio, EveryWriteTakesEffectAtItsClock)
{
    const ShowAudio& show = show_audio();
    ASSERT_FALSE(show.log.empty());
    const std::vector<int16_t> rendered = opl2_render_log(show.log, show.end_clock);
    ASSERT_LE(show.samples.size(), rendered.size());
    EXPECT_GE(show.samples.size() + 2, rendered.size());
    EXPECT_TRUE(std::equal(show.samples.begin(), show.samples.end(), rendered.begin()));
}

TEST(ShowAudio, SilentBeforeTheFirstNote)
{
    const ShowAudio& show = show_audio();
    const auto key_on = std::find_if(show.log.begin(), show.log.end(), [](const Opl2Write& w) {
        return w.reg >= 0xB0 && w.reg <= 0xB8 && (w.value & 0x20);
    });
    // The sample in which a key-on lands still sounds as before it.
    const size_t first_note =
        key_on == show.log.end() ? show.samples.size() : sample_of(key_on->clock) + 1;
    ASSERT_LE(first_note, show.samples.size());
    EXPECT_TRUE(std::all_of(show.samples.begin(), show.samples.begin() + first_note,
                            [](int16_t s) { return s == 0; }));
}

TEST(ShowAudio, NoSoundAfterOplReset)
{
    // opl_reset is the last run of writes: 0 to 20h-F5h. Two samples after its last write
    // every envelope and phase has stopped, and the level holds still through the second at
    // the DOS prompt.
    const ShowAudio& show = show_audio();
    ASSERT_GE(show.log.size(), 214u);
    const Opl2Write& last = show.log.back();
    EXPECT_EQ(last.reg, 0xF5);
    const size_t still_from = sample_of(last.clock) + 2;
    ASSERT_LT(still_from, show.samples.size());
    const auto [low, high] =
        std::minmax_element(show.samples.begin() + still_from, show.samples.end());
    EXPECT_EQ(*low, *high);
}

size_t first_note_sample(const ShowAudio& show)
{
    const auto key_on = std::find_if(show.log.begin(), show.log.end(), [](const Opl2Write& w) {
        return w.reg >= 0xB0 && w.reg <= 0xB8 && (w.value & 0x20);
    });
    return key_on == show.log.end() ? show.samples.size() : sample_of(key_on->clock);
}

TEST(ShowAudio, SoundsEverySecondFromTheFirstNoteToTheFinalFadesEnd)
{
    // The final fade ends where opl_reset begins: its 214 writes are the log's last.
    const ShowAudio& show = show_audio();
    ASSERT_GE(show.log.size(), 214u);
    const size_t end = sample_of(show.log[show.log.size() - 214].clock);
    ASSERT_LE(end, show.samples.size());
    for (size_t from = first_note_sample(show); from + OPL2_SAMPLE_RATE_HZ <= end;
         from += OPL2_SAMPLE_RATE_HZ) {
        const auto [low, high] = std::minmax_element(
            show.samples.begin() + from, show.samples.begin() + from + OPL2_SAMPLE_RATE_HZ);
        ASSERT_GT(*high - *low, 64) << "still in the second from sample " << from;
    }
}

// A change of this figure is deliberate: a change of the chip, the player, the tune or the
// show's timing. Say which in the commit that updates it.
TEST(ShowAudio, GoldenChecksumOfTheFirst10SecondsOfMusic)
{
    const ShowAudio& show = show_audio();
    const size_t from = first_note_sample(show);
    ASSERT_LT(from, show.samples.size());
    const size_t n = std::min<size_t>(show.samples.size() - from, 10 * OPL2_SAMPLE_RATE_HZ);
    EXPECT_EQ(fnv1a(show.samples.data() + from, n), 0x3a8a2abec4be30d3ull) << n << " samples";
}

}  // namespace
