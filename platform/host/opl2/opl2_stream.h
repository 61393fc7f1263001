// The chip in time: port accesses stamped with the PC's master clock, turned into samples.
//
// Sample k is accumulated during PC clocks 288k .. 288k + 287 (14.31818 MHz / 288 = 49,716
// Hz, the card's 3.58 MHz ΦM / 72); a port strobe at clock t starts at ΦM ceil(t / 4). A chip
// log line `t r v` is two writes: the address r at clock t - 98 and the data v at t (the
// machine's write routine reads the status port six times in between, 14 clocks an access).
//
// A sample is made once nothing still to come can change it: a write reaches some slots up to
// a sample before the one it falls in, and it is lost when the next strobe comes before its
// slot took it, so the samples trail the clock by one or two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/opl2/opl2.h"

constexpr uint64_t OPL2_SAMPLE_CLOCKS = 288;
constexpr uint32_t OPL2_SAMPLE_RATE_HZ = 49716;  // 14,318,180 / 288 = 49,715.9
// The machine's write routine: the address write, six status reads of 14 clocks, the data,
// then 22 status reads before the next address write. The chip takes writes so spaced whole.
constexpr uint64_t OPL2_ADDRESS_LEAD_CLOCKS = 98;
constexpr uint64_t OPL2_WRITE_CLOCKS = 420;  // from one data write to the next

// One register write as the machine's chip log records it: the clock of its data write.
struct Opl2Write {
    uint64_t clock;
    uint8_t reg;
    uint8_t value;
    bool operator==(const Opl2Write& other) const
    {
        return clock == other.clock && reg == other.reg && value == other.value;
    }
};

struct Opl2Stream {
    Opl2 chip;
};

void opl2_stream_reset(Opl2Stream& stream, uint32_t quirks = OPL2_QUIRKS_CHIP);

// Makes every sample that is final at clock: appends them to samples, or with samples null
// moves the chip past them without making them (its envelopes and phases stand still).
void opl2_stream_advance(Opl2Stream& stream, uint64_t clock, std::vector<int16_t>* samples);

// Port writes and the status read, each at its clock, in time order. The writes wait in the
// chip's pickup queue, each slot's at the sample it reaches; samples are made when asked for
// (opl2_stream_advance), or when the queue fills.
void opl2_stream_write_address(Opl2Stream& stream, uint64_t clock, uint8_t address,
                               std::vector<int16_t>* samples);
void opl2_stream_write_data(Opl2Stream& stream, uint64_t clock, uint8_t value,
                            std::vector<int16_t>* samples);
uint8_t opl2_stream_read_status(Opl2Stream& stream, uint64_t clock, std::vector<int16_t>* samples);

// The samples of a chip log from power-on: every sample that starts before end_clock, with
// the writes stamped before it; sample_by_sample as Opl2's.
std::vector<int16_t> opl2_render_log(const std::vector<Opl2Write>& log, uint64_t end_clock,
                                     uint32_t quirks = OPL2_QUIRKS_CHIP,
                                     bool sample_by_sample = false);

// Both streams of a chip log from power-on, `samples` of each: the accumulator sum of every
// sample before clamping (18 bits on the chip) and the value the listener gets of it.
struct Opl2Streams {
    std::vector<int32_t> sum;
    std::vector<int16_t> dac;
};
Opl2Streams opl2_render_streams(const std::vector<Opl2Write>& log, size_t samples,
                                uint32_t quirks = OPL2_QUIRKS_CHIP, bool sample_by_sample = false);
