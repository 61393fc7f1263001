// Registers as the player relies on them, the timers and the status register.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/opl2/chip_fixture.h"

namespace {

// Drives the emulated chip through its registers and checks the samples, the operator state and
// the status it leaves. A test starts from prepared_chip, sends a register list and then steps
// samples, because a slot takes a write at its own moment within a sample; state read straight
// after a write could still be the old one. The patch here makes slot 3, the carrier of channel 0,
// the one audible operator: C0h = 1 adds both operators and the modulator is silent. B0h comes
// last because its bit 5 keys the note, which must find the patch in place.
RegisterWrites sounding_channel0()
{
    return operator_patch(0x03, 0x01, 0x00, 0xF0, 0x05) + silent_operator(0x00) +
           RegisterWrites{{0xC0, 0x01}, {0xA0, 0x00}, {0xB0, 0x32}};
}

TEST(Opl2Chip, SilentFromResetUntilAKeyOn)
{
    Opl2 chip = prepared_chip();
    // B0h = 12h carries the same block 4 and F-number 200h as a sounding note; only the key bit
    // 20h is missing.
    write_all(chip, operator_patch(0x03, 0x01, 0x00, 0xF0, 0x00) + silent_operator(0x00) +
                        RegisterWrites{{0xC0, 0x01}, {0xA0, 0x00}, {0xB0, 0x12}});
    const std::vector<int> before = run(chip, 2000);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](int v) { return v == 0; }));
}

TEST(Opl2Chip, ZeroingEveryOperatorAndChannelRegisterFreezesTheOutput)
{
    // 20h-F5h written 0 in ascending order: RR 0 stops the release where it is and F-number 0
    // stops the phase, so a sounding note leaves a constant level, inaudible but not 0.
    Opl2 chip = prepared_chip();
    write_all(chip, sounding_channel0());
    run(chip, 100);
    // Going upward, the 80h group is zeroed before B0h drops the key, so the release begins with
    // RR already 0.
    for (int reg = 0x20; reg <= 0xF5; ++reg) {
        opl2_write(chip, static_cast<uint8_t>(reg), 0x00);
    }
    // These two samples are thrown away so that after[0] is taken once the last writes have
    // reached their slots.
    run(chip, 2);
    const std::vector<int> after = run(chip, 20000);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [&](int v) { return v == after[0]; }));
    EXPECT_EQ(chip.slot[3].envelope, Opl2Envelope::Release);
    EXPECT_EQ(chip.slot[3].increment, 0u);
}

TEST(Opl2Chip, RewritingKeyOnChangesPitchWithoutRestart)
{
    Opl2 chip = prepared_chip();
    write_all(chip, sounding_channel0());
    run(chip, 50);
    const uint32_t phase = chip.slot[3].phase;
    opl2_write(chip, 0xB0, 0x36);  // key still on, block 5
    run(chip, 1);
    // F-number 200h (low bits of B0h = 2, A0h = 0) at block 5 and multiple 1: 512 << 5 >> 1 =
    // 8192, twice the step of block 4.
    EXPECT_EQ(chip.slot[3].increment, 8192u);
    // The phase goes on from its old value by one new step; a restart would leave 8192 alone. The
    // mask keeps its 19 bits.
    EXPECT_EQ(chip.slot[3].phase, (phase + 8192) & 0x7FFFF);
    EXPECT_EQ(chip.slot[3].envelope, Opl2Envelope::Sustain);  // SL 0, EGT 0 with RR 0

    opl2_write(chip, 0xB0, 0x16);  // key off: release at RR
    run(chip, 1);
    EXPECT_EQ(chip.slot[3].envelope, Opl2Envelope::Release);
    opl2_write(chip, 0xB0, 0x36);  // key on again: attack, phase restarted
    run(chip, 1);
    // Restarted at 0 and advanced by one sample's step.
    EXPECT_EQ(chip.slot[3].phase, 8192u);
}

TEST(Opl2Chip, WaveformWritesNeedWaveformSelectButTheStoredOneStays)
{
    Opl2 chip = prepared_chip();
    opl2_write(chip, 0xE3, 0x02);
    opl2_write(chip, 0x01, 0x00);
    // Waveform select is off by now, so this 3 is dropped and the 2 written earlier remains.
    opl2_write(chip, 0xE3, 0x03);
    opl2_step(chip);
    EXPECT_EQ(chip.slot[3].waveform, 2);
}

TEST(Opl2Chip, UnusedAddressesDoNothingUnlessAliased)
{
    Opl2 chip = prepared_chip();
    opl2_write(chip, 0x26, 0x0F);  // offset 06: no operator
    opl2_write(chip, 0xBB, 0x32);  // channel "11"
    opl2_step(chip);
    for (const Opl2Operator& op : chip.slot) {
        EXPECT_EQ(op.reg[OPL2_FIELD_20], 0);
        EXPECT_FALSE(op.key);
    }
    Opl2 aliased = prepared_chip(OPL2_QUIRKS_CHIP | OPL2_QUIRK_CHANNEL_ADDRESS_ALIAS);
    // Channel 11 lands on 11 - 9 = 2, whose carrier is slot 2 + 3 = 5.
    opl2_write(aliased, 0xBB, 0x32);  // keys channel 2
    opl2_step(aliased);
    EXPECT_TRUE(aliased.slot[5].key);
}

TEST(Opl2Chip, RhythmModeKeysItsInstrumentsFromBdAndDoublesThem)
{
    // The same sine on every slot of channels 6-8, AR 15, additive.
    RegisterWrites patch;
    // Offsets 10h-15h are slots 12-17. B6h-B8h are written without the key bit, so in the drum
    // cases only BDh can key them.
    for (uint8_t offset : {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}) {
        patch = patch + operator_patch(offset, 0x01, 0x00, 0xF0, 0x00);
    }
    for (uint8_t ch = 6; ch < 9; ++ch) {
        patch = patch + RegisterWrites{{static_cast<uint8_t>(0xC0 + ch), 0x01},
                                       {static_cast<uint8_t>(0xA0 + ch), 0x00},
                                       {static_cast<uint8_t>(0xB0 + ch), 0x12}};
    }
    // The bass drum is channel 6's carrier heard twice: its modulator only modulates. Here
    // the modulator is silent, so the melodic channel is the carrier alone.
    Opl2 melodic = prepared_chip();
    // The later writes win: silent_operator replaces the patch's settings for slot 12.
    write_all(melodic, patch + silent_operator(0x10) + RegisterWrites{{0xB6, 0x32}});
    Opl2 drum = prepared_chip();
    write_all(drum, patch + RegisterWrites{{0xBD, 0x30}});  // rhythm mode, bass drum
    const std::vector<int> single = run(melodic, 64);
    const std::vector<int> doubled = run(drum, 64);
    for (size_t i = 0; i < single.size(); ++i) {
        EXPECT_EQ(doubled[i], 2 * single[i]) << "sample " << i;
    }

    struct Case {
        uint8_t bd;
        int slot;
    };
    // BDh bit 5 turns rhythm mode on and one low bit keys one drum: hi-hat 13, cymbal 17, tom-tom
    // 14, snare 16.
    for (const Case c : {Case{0x21, 13}, Case{0x22, 17}, Case{0x24, 14}, Case{0x28, 16}}) {
        Opl2 chip = prepared_chip();
        write_all(chip, patch + RegisterWrites{{0xBD, c.bd}});
        const std::vector<int> out = run(chip, 256);
        EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int v) { return v != 0; }))
            << "BDh " << std::hex << int{c.bd};
        for (int slot = 12; slot < 18; ++slot) {
            // Checked both ways: the drum's own slot must have left release and the other five
            // must still be in it.
            EXPECT_EQ(chip.slot[slot].envelope == Opl2Envelope::Release, slot != c.slot)
                << "BDh " << std::hex << int{c.bd} << " slot " << std::dec << slot;
        }
    }
}

TEST(Opl2Chip, EnvelopeRatesKeepTheirAverageSpeed)
{
    // A decay from 0 (AR 15) toward SL 15: (4 + rate_lo) steps of +1 in every window of
    // 2^(15 - rate_hi) samples for rates up to 51, whatever the counter's phase.
    struct Case {
        int rate;
        uint8_t decay_rate;
        bool key_scale_rate;
        uint8_t b0;  // key on, block, F-number bits 9-8
        int windows;
    };
    // The rate is 4 * DR plus a key scale offset of 2 * block + F-number bit 9, which is shifted
    // right by 2 without key scale rate. B0h = 26h is block 1 with bit 9 set, offset 3, so DR 8
    // gives 35; with 22h the offset 1 shifts away and DR 1 gives 4. The window counts keep the
    // level at 280 or less, short of SL 15, where the decay would end.
    const Case cases[] = {
        {4, 1, false, 0x22, 6},    {17, 4, true, 0x22, 20},   {26, 6, true, 0x24, 30},
        {35, 8, true, 0x26, 40},   {44, 11, false, 0x22, 40}, {47, 11, true, 0x26, 40},
        {48, 12, false, 0x22, 40}, {50, 12, true, 0x24, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate);
        const int high = c.rate >> 2;
        const int low = c.rate & 3;
        const int window = 1 << (15 - high);
        Opl2 chip = prepared_chip();
        const uint8_t r20 = c.key_scale_rate ? 0x11 : 0x01;
        write_all(chip,
                  operator_patch(0x03, r20, 0x00, static_cast<uint8_t>(0xF0 | c.decay_rate), 0xF0) +
                      silent_operator(0x00) +
                      RegisterWrites{{0xC0, 0x01}, {0xA0, 0x00}, {0xB0, c.b0}});
        // At AR 15 the attack is over within these samples, so the count below starts from level
        // 0.
        run(chip, 2);
        ASSERT_EQ(chip.slot[3].rate[1], c.rate);
        ASSERT_EQ(chip.slot[3].level, 0);
        run(chip, c.windows * window);
        // Rate 26 has high 6 and low 2: 30 windows of 512 samples, 6 steps in each, 180 in all.
        // The tolerance is one window's steps, since the run may start anywhere in the counter's
        // cycle.
        const int expected = c.windows * (4 + low);
        EXPECT_NEAR(chip.slot[3].level, expected, 4 + low);
    }
}

TEST(Opl2Chip, TimersSetTheirStatusFlags)
{
    struct Case {
        const char* name;
        RegisterWrites writes;
        int samples;
        uint8_t status;
    };
    // The status is 80h for any unmasked flag, 40h for timer 1 and 20h for timer 2, over the 06h
    // that an idle chip reads. The runs of 8 and 32 samples are twice the nominal time, as the
    // first count depends on where the timer's step stands at the start.
    const Case cases[] = {
        {"idle", {}, 100, 0x06},
        {"timer 1 runs out after 4 samples", {{0x02, 0xFF}, {0x04, 0x01}}, 8, 0xC6},
        {"timer 2 runs out after 16 samples", {{0x03, 0xFF}, {0x04, 0x02}}, 32, 0xA6},
        {"timer 1 masked", {{0x02, 0xFF}, {0x04, 0x41}}, 8, 0x06},
        {"preset 0 takes 1024 samples", {{0x02, 0x00}, {0x04, 0x01}}, 1000, 0x06},
        {"flags cleared by bit 7", {{0x02, 0xFF}, {0x04, 0x01}, {0x04, 0x80}}, 0, 0x06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opl2 chip = prepared_chip();
        write_all(chip, c.writes);
        run(chip, c.samples);
        EXPECT_EQ(status(chip), c.status);
    }
}

TEST(Opl2Chip, TimerPeriodIsCountsToOverflowTimesItsStep)
{
    struct Case {
        uint8_t preset_reg;
        uint8_t preset;
        uint8_t start;
        int period;
    };
    for (const Case& c : {Case{0x02, 0xF0, 0x01, 16 * 4}, Case{0x03, 0xFE, 0x02, 2 * 16},
                          Case{0x02, 0x00, 0x01, 256 * 4}}) {
        Opl2 chip = prepared_chip();
        write_all(chip, {{c.preset_reg, c.preset}, {0x04, c.start}});
        std::vector<int> overflows;
        for (int i = 0; overflows.size() < 3; ++i) {
            opl2_step(chip);
            if (status(chip) & 0x80) {
                overflows.push_back(i);
                // Bit 7 clears the flags and leaves the timer running, so the next overflow shows
                // up as a fresh flag.
                opl2_write(chip, 0x04, 0x80);
            }
        }
        // The first overflow is left out because its wait includes a partial step. From then on
        // the timer reloads its preset: F0h leaves 256 - 240 = 16 counts of 4 samples, 64 in all.
        EXPECT_EQ(overflows[2] - overflows[1], c.period) << "preset " << int{c.preset};
    }
}

}  // namespace
