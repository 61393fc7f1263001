// Writes stamped with the PC's master clock take effect at their time, to the sample.
#include "platform/host/opl2/opl2_stream.h"

#include <gtest/gtest.h>

#include <algorithm>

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
        clock += OPL2_DATA_WRITE_CLOCKS;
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

TEST(Opl2Stream, AWriteIsHeardFromTheFirstSampleAtOrAfterItsClock)
{
    struct Case {
        uint64_t clock;
        size_t key_on_sample;  // k = 0; the note is heard from the next sample
    };
    for (const Case c : {Case{2880, 10}, Case{2881, 11}, Case{3167, 11}, Case{3168, 11},
                         Case{3169, 12}, Case{288000, 1000}}) {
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

TEST(Opl2Stream, StatusIsReadAtItsClock)
{
    Opl2Stream stream;
    opl2_stream_reset(stream);
    std::vector<int16_t> samples;
    opl2_stream_write_address(stream, 0, 0x02, samples);
    opl2_stream_write_data(stream, 0, 0xFF, samples);
    opl2_stream_write_address(stream, 400, 0x04, samples);
    opl2_stream_write_data(stream, 400, 0x01, samples);
    EXPECT_EQ(opl2_stream_read_status(stream, 800, samples), 0x06);
    EXPECT_EQ(opl2_stream_read_status(stream, 800 + 8 * 288, samples), 0xC6);
    EXPECT_EQ(samples.size(), 11u);
}

TEST(Opl2Stream, CountsDataWritesFasterThanTheChipTakes)
{
    Opl2Stream stream;
    opl2_stream_reset(stream);
    std::vector<int16_t> samples;
    for (uint64_t clock : {0, 336, 672, 700}) {
        opl2_stream_write_address(stream, clock, 0x40, samples);
        opl2_stream_write_data(stream, clock, 0x3F, samples);
    }
    EXPECT_EQ(stream.overrun_writes, 1u);
}

}  // namespace
