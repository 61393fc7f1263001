// The chip in time: register writes stamped with the PC's master clock, turned into samples.
//
// Sample k is made at clock k * 288 (14.31818 MHz / 288 = 49,716 Hz, the same rate as the
// card's 3.58 MHz / 72). A write stamped t is applied after every sample that starts before
// t, so the first sample to hear it is ceil(t / 288). On the chip a data write is held
// until the slot counter reaches its register's slot, up to 72 chip clocks later; this
// sample-level form commits it at the next sample boundary instead, and the slot-dependent
// part (which operator of a channel sees the write first) is the core's
// OPL2_QUIRK_LATE_MODULATOR_PICKUP.
//
// A data write that follows the previous one by less than 84 chip clocks (336 PC clocks)
// may be lost on the chip if the next address write overtakes it. Writes here are never
// lost; they are counted in `overrun_writes` so tests can check that a writer paces itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/opl2/opl2.h"

constexpr uint64_t OPL2_SAMPLE_CLOCKS = 288;
constexpr uint32_t OPL2_SAMPLE_RATE_HZ = 49716;   // 14,318,180 / 288 = 49,715.9
constexpr uint64_t OPL2_DATA_WRITE_CLOCKS = 336;  // 84 chip clocks: the pause after a data write

// One register write as the machine's chip log records it.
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
    uint64_t last_write_clock;
    bool written;
    uint32_t overrun_writes;
};

void opl2_stream_reset(Opl2Stream& stream, uint32_t quirks = OPL2_QUIRKS_CHIP);

// Appends every sample that starts before clock.
void opl2_stream_advance(Opl2Stream& stream, uint64_t clock, std::vector<int16_t>& samples);

// Port writes and the status read, each at its clock: samples up to it are made first.
void opl2_stream_write_address(Opl2Stream& stream, uint64_t clock, uint8_t address,
                               std::vector<int16_t>& samples);
void opl2_stream_write_data(Opl2Stream& stream, uint64_t clock, uint8_t value,
                            std::vector<int16_t>& samples);
uint8_t opl2_stream_read_status(Opl2Stream& stream, uint64_t clock, std::vector<int16_t>& samples);

// Both streams of a chip log from power-on, `samples` of each: the accumulator sum of every
// sample before clamping (18 bits on the chip) and the value the DAC makes of it.
struct Opl2Streams {
    std::vector<int32_t> sum;
    std::vector<int16_t> dac;
};
Opl2Streams opl2_render_streams(const std::vector<Opl2Write>& log, size_t samples,
                                uint32_t quirks = OPL2_QUIRKS_CHIP);

// The samples of a chip log from power-on, up to end_clock.
std::vector<int16_t> opl2_render_log(const std::vector<Opl2Write>& log, uint64_t end_clock,
                                     uint32_t quirks = OPL2_QUIRKS_CHIP);
