// Where the YM3812 differs from the common emulators. Each behaviour is a named switch of the
// core: these tests show the chip's behaviour, and the common simplification with it off.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/opl2/chip_fixture.h"

namespace {

// Channel `ch` with an FM pair: modulator TL 16, carrier TL 0, both AR 15, keyed together.
RegisterWrites fm_pair(uint8_t ch)
{
    const uint8_t m = static_cast<uint8_t>(ch / 3 * 8 + ch % 3);
    return operator_patch(m, 0x01, 0x10, 0xF0, 0x00) +
           operator_patch(static_cast<uint8_t>(m + 3), 0x01, 0x00, 0xF0, 0x00) +
           RegisterWrites{{static_cast<uint8_t>(0xC0 + ch), 0x00},
                          {static_cast<uint8_t>(0xA0 + ch), 0x00},
                          {static_cast<uint8_t>(0xB0 + ch), 0x32}};
}

// A carrier at TL 63 that stays in attack (AR 0): fully attenuated but not muted.
RegisterWrites silent_sine_carrier(uint8_t r60)
{
    return operator_patch(0x03, 0x01, 0x3F, r60, 0x0F) + silent_operator(0x00) +
           RegisterWrites{{0xC0, 0x01}, {0xA0, 0x00}, {0xB0, 0x32}};
}

int sum_of(const std::vector<int>& v)
{
    return std::accumulate(v.begin(), v.end(), 0);
}

TEST(Opl2Quirks, EachSlotTakesAWriteAtItsMoment)
{
    // One B0h write just after a sample boundary keys an FM pair. Channels 0-2 take it for
    // both operators at ΦM 65-69 and 1 of the sample, the modulator a sample after the
    // carrier: the carrier's first sample is unmodulated. Channels 3-5 take it in both at once.
    const std::vector<int> same_sample = {1504, 2736, 3616, 4052, 3986, 3454, 2544, 1342, -13};
    const std::vector<int> keyed_late = {213, 1690, 2880, 3706, 4074, 3944, 3344, 2384, 1150};
    struct Case {
        uint8_t channel;
        uint32_t quirks;
        std::vector<int> expected;  // the carrier's k = 1..9
    };
    const Case cases[] = {
        {0, OPL2_QUIRKS_CHIP, keyed_late},
        {2, OPL2_QUIRKS_CHIP, keyed_late},
        {3, OPL2_QUIRKS_CHIP, same_sample},
        {5, OPL2_QUIRKS_CHIP, same_sample},
        {0, OPL2_QUIRKS_CHIP & ~OPL2_QUIRK_SLOT_WRITE_TIMING, same_sample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << int{c.channel} << " quirks " << c.quirks);
        Opl2 chip = prepared_chip(c.quirks);
        const RegisterWrites patch = fm_pair(c.channel);
        write_all(chip, RegisterWrites(patch.begin(), patch.end() - 1));
        write_at_boundary(chip, patch.back().first, patch.back().second);
        const int carrier = c.channel / 3 * 6 + c.channel % 3 + 3;
        EXPECT_EQ(slice(run_from_key_on(chip, carrier, 10), 1, 9), c.expected);
    }
}

TEST(Opl2Quirks, NegativeHalfIsOnesComplement)
{
    // Over one cycle a silent sine in attack gives -1 in each of its 64 negative-half samples.
    Opl2 chip = prepared_chip();
    write_all(chip, silent_sine_carrier(0x00));
    EXPECT_EQ(sum_of(slice(run(chip, 129), 1, 128)), -64);

    Opl2 symmetric = prepared_chip(OPL2_QUIRKS_CHIP & ~OPL2_QUIRK_ONES_COMPLEMENT);
    write_all(symmetric, silent_sine_carrier(0x00));
    EXPECT_EQ(sum_of(slice(run(symmetric, 129), 1, 128)), 0);
}

TEST(Opl2Quirks, MutedOperatorIsLeftOutOfTheMixButStillModulates)
{
    // AR 15, DR 15 with the sustain level at 93 dB: muted within a few hundred samples while
    // still keyed, and its negative half keeps emitting -1.
    const RegisterWrites muted_carrier = silent_sine_carrier(0xFF);
    Opl2 chip = prepared_chip();
    write_all(chip, muted_carrier);
    run(chip, 1000);
    ASSERT_NE(chip.slot[3].envelope, Opl2Envelope::Attack);
    ASSERT_EQ(chip.slot[3].level, 511);
    const std::vector<int> mixed = run(chip, 128);
    EXPECT_TRUE(std::all_of(mixed.begin(), mixed.end(), [](int v) { return v == 0; }));

    Opl2 added = prepared_chip(OPL2_QUIRKS_CHIP & ~OPL2_QUIRK_MUTED_LEFT_OUT);
    write_all(added, muted_carrier);
    run(added, 1000);
    EXPECT_EQ(sum_of(run(added, 128)), -64);

    // The same muted sine as the modulator of channel 3 shifts its carrier's phase by -1 in
    // its negative half; a half-sine modulator (0 there) does not.
    auto carrier_under = [](uint8_t waveform, std::vector<bool>* negative_half) {
        Opl2 fm = prepared_chip();
        write_all(fm, operator_patch(0x08, 0x01, 0x3F, 0xFF, 0x0F, waveform) +
                          operator_patch(0x0B, 0x01, 0x00, 0xF0, 0x00) +
                          RegisterWrites{{0xC3, 0x00}, {0xA3, 0x00}, {0xB3, 0x32}});
        run(fm, 1000);
        std::vector<int> out;
        for (int i = 0; i < 128; ++i) {
            if (negative_half) {
                negative_half->push_back(fm.slot[6].phase & (1u << 18));
            }
            out.push_back(opl2_step(fm));
        }
        return out;
    };
    std::vector<bool> negative_half;
    const std::vector<int> with_minus_one = carrier_under(0, &negative_half);
    const std::vector<int> with_zero = carrier_under(1, nullptr);
    int shifted = 0;
    for (size_t i = 0; i < with_zero.size(); ++i) {
        if (!negative_half[i]) {
            EXPECT_EQ(with_minus_one[i], with_zero[i]) << "sample " << i;
        } else if (with_minus_one[i] != with_zero[i]) {
            ++shifted;
        }
    }
    EXPECT_GT(shifted, 32);
}

TEST(Opl2Quirks, CarriersOfChannels6To8LandInTheNextSample)
{
    // Both operators of an additive channel sound the same sine: on channel 6 the carrier's
    // first sample comes one after the modulator's.
    struct Case {
        uint8_t channel;
        uint32_t quirks;
        std::vector<int> expected;  // samples 1-3
    };
    const Case cases[] = {
        {6, OPL2_QUIRKS_CHIP, {213, 626, 1025}},
        {8, OPL2_QUIRKS_CHIP, {213, 626, 1025}},
        {5, OPL2_QUIRKS_CHIP, {426, 826, 1224}},
        {6, OPL2_QUIRKS_CHIP & ~OPL2_QUIRK_LATE_CARRIERS_6_8, {426, 826, 1224}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << int{c.channel} << " quirks " << c.quirks);
        const uint8_t m = static_cast<uint8_t>(c.channel / 3 * 8 + c.channel % 3);
        Opl2 chip = prepared_chip(c.quirks);
        write_all(chip, operator_patch(m, 0x01, 0x00, 0xF0, 0x00) +
                            operator_patch(static_cast<uint8_t>(m + 3), 0x01, 0x00, 0xF0, 0x00) +
                            RegisterWrites{{static_cast<uint8_t>(0xC0 + c.channel), 0x01},
                                           {static_cast<uint8_t>(0xA0 + c.channel), 0x00},
                                           {static_cast<uint8_t>(0xB0 + c.channel), 0x32}});
        EXPECT_EQ(slice(run(chip, 4), 1, 3), c.expected);
    }
}

TEST(Opl2Quirks, GeneratedSamplesAreTheDacWordsValue)
{
    // The single sine of the first vector: 213, 413, 612, 809, 1005 before the DAC word.
    auto generated = [](uint32_t quirks) {
        Opl2 chip = prepared_chip(quirks);
        write_all(chip, operator_patch(0x03, 0x01, 0x00, 0xF0, 0x00) + silent_operator(0x00) +
                            RegisterWrites{{0xC0, 0x01}, {0xA0, 0x00}, {0xB0, 0x32}});
        std::vector<int16_t> out(6);
        opl2_generate(chip, out.data(), out.size());
        return std::vector<int>(out.begin() + 1, out.end());
    };
    EXPECT_EQ(generated(OPL2_QUIRKS_CHIP), (std::vector<int>{213, 413, 612, 808, 1004}));
    EXPECT_EQ(generated(OPL2_QUIRKS_CHIP & ~OPL2_QUIRK_DAC_TRUNCATION),
              (std::vector<int>{213, 413, 612, 809, 1005}));
}

}  // namespace
