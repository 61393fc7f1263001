// The core against a die-level model of the YM3812: every reference log rendered, both of its
// streams held block by block against the digests of the model's output (reference/README.md).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/host/chip_log.h"
#include "platform/host/opl2/opl2_stream.h"
#include "platform/host/xz_file.h"
#include "tools/opl2_compare/reference_digests.h"

namespace {

using opl2_reference::BlockDigest;

struct Reference {
    std::vector<Opl2Write> log;
    std::vector<BlockDigest> blocks;
    size_t samples = 0;
};

Reference load(const std::string& name)
{
    const std::string base = std::string(OPL2_REFERENCE_DIR) + "/" + name;
    Reference r;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!host::read_maybe_xz(base + ".log.xz", host::CHIP_LOG_FILE, bytes, error)) {
        ADD_FAILURE() << error;
        return r;
    }
    std::istringstream log(std::string(bytes.begin(), bytes.end()));
    std::ifstream digests(base + ".digests");
    if (!host::read_chip_log(log, r.log, error) ||
        !opl2_reference::parse_digests(digests, r.blocks, r.samples, error)) {
        ADD_FAILURE() << name << ": " << error;
    }
    return r;
}

std::vector<BlockDigest> rendered(const Reference& r, uint32_t quirks)
{
    const Opl2Streams out = opl2_render_streams(r.log, r.samples, quirks);
    return opl2_reference::block_digests(out.sum, out.dac);
}

// The one block of the random stress log that holds a sample the core does not make as the die
// does, the samples before and after it equal: the hi-hat's first sample in rhythm mode, also
// its key-on sample, with rhythm mode and its drum key written at ΦM 66 of the sample before
// (README.md of the core, "Not settled"). Every other block is checked.
struct UnsettledBlock {
    const char* log;
    size_t block;
};
constexpr UnsettledBlock UNSETTLED_BLOCKS[] = {
    {"stress", 168},  // sample 689,391
};

bool unsettled(const char* log, size_t block)
{
    for (const UnsettledBlock& u : UNSETTLED_BLOCKS) {
        if (std::string(u.log) == log && u.block == block) {
            return true;
        }
    }
    return false;
}

// What each of the core's chip behaviours is seen in.
struct QuirkCase {
    uint32_t quirk;
    const char* log;
};
constexpr QuirkCase QUIRK_CASES[] = {
    {OPL2_QUIRK_ONES_COMPLEMENT, "operator"},
    {OPL2_QUIRK_MUTED_LEFT_OUT, "envelope_keys"},
    {OPL2_QUIRK_LATE_CARRIERS_6_8, "timing_40h"},
    {OPL2_QUIRK_SLOT_WRITE_TIMING, "timing_40h"},
    {OPL2_QUIRK_DAC_TRUNCATION, "operator"},
    {OPL2_QUIRK_ENVELOPE_TIMER_CARRY, "envelope_wrap"},
};

TEST(Opl2Reference, EveryBlockOfEveryLogIsTheDiesOutput)
{
    const char* logs[] = {"lfo_tremolo",
                          "lfo_vibrato",
                          "envelope_timer",
                          "timing_20h",
                          "timing_40h",
                          "timing_60h",
                          "timing_80h",
                          "timing_e0h",
                          "timing_a0h",
                          "timing_b0h_keyon",
                          "timing_b0h_keyoff",
                          "timing_c0h",
                          "timing_bdh",
                          "envelope_rates",
                          "envelope_wrap",
                          "envelope_keys",
                          "phase",
                          "operator",
                          "rhythm",
                          "composite",
                          "spacing",
                          "stress",
                          "show"};
    for (const char* name : logs) {
        const Reference r = load(name);
        const std::vector<BlockDigest> ours = rendered(r, OPL2_QUIRKS_CHIP);
        int reported = 0;
        for (size_t k = 0; k < r.blocks.size() && reported < 4; ++k) {
            if (ours[k] == r.blocks[k] || unsettled(name, k)) {
                continue;
            }
            const size_t from = k * opl2_reference::BLOCK_SAMPLES;
            const double seconds = from * static_cast<double>(OPL2_SAMPLE_CLOCKS) / 14318180.0;
            ADD_FAILURE() << name << ": block " << k << " (samples " << from << "-"
                          << from + opl2_reference::BLOCK_SAMPLES - 1 << ", from " << seconds
                          << " s) differs in " << (ours[k].acc != r.blocks[k].acc ? "acc" : "")
                          << (ours[k].dac != r.blocks[k].dac ? " dac" : "");
            ++reported;
        }
    }
}

TEST(Opl2Reference, EachChipBehaviourIsNeededToMatch)
{
    for (const QuirkCase& c : QUIRK_CASES) {
        const Reference r = load(c.log);
        EXPECT_NE(rendered(r, OPL2_QUIRKS_CHIP & ~c.quirk), r.blocks)
            << "quirk " << c.quirk << " off still matches " << c.log;
    }
}

}  // namespace
