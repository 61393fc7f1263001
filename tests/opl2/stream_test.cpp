// Writes stamped with the PC's master clock take effect at their time, to the sample.
#include "platform/host/opl2/opl2_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Channel 0's carrier as in the first test vector, keyed on at key_on_clock.
std::vector<Opl2Write> single_note(uint64_t key_on_clock)
{
    std::vector<Opl2Write> log;
    uint64_t clock = 0;
    for (auto [reg, value] : std::vector<std::pair<uint8_t, uint8_t>>{{0x01, 0x20},
                                                                      {0x23, 0x01},
                                                                      {0x43, 0x00},
                                                                      {0x63, 0xF0},
                                                                      {0x83, 0x00},
                                                                      {0x40, 0x3F},
                                                                      {0xE0, 0x01},
                                                                      {0xC0, 0x01},
                                                                      {0xA0, 0x00}}) {
        log.push_back({clock, reg, value});
        clock += OPL2_WRITE_CLOCKS;
    }
    log.push_back({key_on_clock, 0xB0, 0x32});
    return log;
}

size_t first_sound(const std::vector<int16_t>& samples)
{
    return static_cast<size_t>(
        std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) -
        samples.begin());
}

TEST(Opl2Stream, AKeyOnIsTakenAtTheChannelsMomentOfTheSample)
{
    // Channel 0 takes a B0h write landing at ΦM x of sample k in sample k + 1 if x <= 65,
    // else in k + 2: that is its key-on sample, heard from the next.
    struct Case {
        uint64_t clock;
        size_t key_on_sample;
    };
    for (const Case c :
         {Case{288 * 10, 11}, Case{288 * 10 + 4 * 65, 11}, Case{288 * 10 + 4 * 65 + 1, 12},
          Case{288 * 10 + 4 * 71, 12}, Case{288 * 11, 12}, Case{288 * 1000 + 100, 1001}}) {
        const std::vector<int16_t> samples = opl2_render_log(single_note(c.clock), 400000);
        EXPECT_EQ(first_sound(samples), c.key_on_sample + 1) << "clock " << c.clock;
        EXPECT_EQ(samples[c.key_on_sample + 1], 213);
    }
}

TEST(Opl2Stream, RendersEverySampleBeforeTheEndClock)
{
    EXPECT_EQ(opl2_render_log({}, 288 * 49716).size(), 49716u);
    EXPECT_EQ(opl2_render_log({}, 288 * 10 + 1).size(), 11u);
}

TEST(Opl2Stream, MakesTheSamplesNoLaterStrobeCanChange)
{
    // A write can reach back into the sample before its own, so a sample is made only once
    // the clock is 73 ΦM past its start; a data write holds the samples it may still reach
    // until the next strobe or until it is safe from one.
    Opl2Stream stream;
    opl2_stream_reset(stream);
    std::vector<int16_t> samples;
    opl2_stream_advance(stream, 288 * 10, &samples);
    EXPECT_EQ(samples.size(), 9u);
    opl2_stream_write_address(stream, 288 * 20 - 98, 0x40, &samples);
    opl2_stream_write_data(stream, 288 * 20, 0x3F, &samples);
    opl2_stream_advance(stream, 288 * 20, &samples);
    EXPECT_EQ(samples.size(), 19u);
    opl2_stream_advance(stream, 288 * 20 + 4 * 76, &samples);
    EXPECT_EQ(samples.size(), 19u);
    opl2_stream_advance(stream, 288 * 20 + 4 * 77, &samples);
    EXPECT_EQ(samples.size(), 21u);
}

TEST(Opl2Stream, StatusIsReadAtItsClock)
{
    Opl2Stream stream;
    opl2_stream_reset(stream);
    opl2_stream_write_address(stream, 0, 0x02, nullptr);
    opl2_stream_write_data(stream, 98, 0xFF, nullptr);
    opl2_stream_write_address(stream, 420, 0x04, nullptr);
    opl2_stream_write_data(stream, 518, 0x01, nullptr);
    // Started in sample 1, timer 1 first counts at the start of sample 3 (ΦM 216).
    EXPECT_EQ(opl2_stream_read_status(stream, 4 * 215, nullptr), 0x06);
    EXPECT_EQ(opl2_stream_read_status(stream, 4 * 216, nullptr), 0xC6);
}

TEST(Opl2Stream, LosesAWriteOvertakenBeforeItsSlotTookIt)
{
    // Slot 0 takes a total level written at ΦM 0 of a sample 69 ΦM later: the next address
    // write 350 clocks after the data loses it, 380 clocks after does not (`spacing`).
    for (const auto& [gap, lost] : {std::pair<uint64_t, bool>{350, true}, {380, false}}) {
        Opl2Stream stream;
        opl2_stream_reset(stream);
        const uint64_t data = 288 * 100;
        opl2_stream_write_address(stream, data - 98, 0x40, nullptr);
        opl2_stream_write_data(stream, data, 0x20, nullptr);
        opl2_stream_write_address(stream, data + gap - 98, 0x2B, nullptr);
        opl2_stream_write_data(stream, data + gap, 0x00, nullptr);
        opl2_stream_advance(stream, data + 288 * 4, nullptr);
        EXPECT_EQ(stream.chip.slot[0].reg[OPL2_FIELD_40], lost ? 0x00 : 0x20) << "gap " << gap;
        EXPECT_EQ(stream.chip.lost_writes, lost ? 1u : 0u) << "gap " << gap;
    }
}

TEST(Opl2Stream, TheBlockPathMakesTheSlotExactPathsSamples)
{
    // Random writes to every register that does something, as the machine spaces them or
    // closer, rhythm mode and composite sine among them: the samples between two pickups made
    // channel by channel are those made slot by slot.
    std::mt19937 random(3812);
    std::vector<uint8_t> registers = {0x01, 0x02, 0x03, 0x04, 0x08, 0xBD};
    for (int base : {0x20, 0x40, 0x60, 0x80, 0xE0}) {
        for (int offset : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21}) {
            registers.push_back(static_cast<uint8_t>(base + offset));
        }
    }
    for (int base : {0xA0, 0xB0, 0xC0}) {
        for (int channel = 0; channel < 9; ++channel) {
            registers.push_back(static_cast<uint8_t>(base + channel));
        }
    }
    std::vector<Opl2Write> log;
    uint64_t clock = 1000;
    for (int i = 0; i < 20000; ++i) {
        const uint8_t reg = registers[random() % registers.size()];
        const uint8_t value = reg == 0x01 ? (random() % 2 ? 0x20 : 0x00) : random() % 256;
        log.push_back({clock, reg, value});
        clock += 200 + random() % 2200;
    }
    const Opl2Streams blocks = opl2_render_streams(log, clock / OPL2_SAMPLE_CLOCKS);
    const Opl2Streams slots =
        opl2_render_streams(log, clock / OPL2_SAMPLE_CLOCKS, OPL2_QUIRKS_CHIP, true);
    ASSERT_EQ(blocks.sum.size(), slots.sum.size());
    const auto differ = std::mismatch(blocks.sum.begin(), blocks.sum.end(), slots.sum.begin());
    EXPECT_TRUE(differ.first == blocks.sum.end())
        << "first difference at sample " << differ.first - blocks.sum.begin();
}

}  // namespace
