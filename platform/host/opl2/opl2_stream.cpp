#include "platform/host/opl2/opl2_stream.h"

#include <algorithm>

void opl2_stream_reset(Opl2Stream& stream, uint32_t quirks)
{
    opl2_reset(stream.chip, quirks);
    stream.last_write_clock = 0;
    stream.written = false;
    stream.overrun_writes = 0;
}

void opl2_stream_advance(Opl2Stream& stream, uint64_t clock, std::vector<int16_t>& samples)
{
    const uint64_t due = (clock + OPL2_SAMPLE_CLOCKS - 1) / OPL2_SAMPLE_CLOCKS;
    if (due <= stream.chip.samples) {
        return;
    }
    const size_t n = static_cast<size_t>(due - stream.chip.samples);
    const size_t start = samples.size();
    samples.resize(start + n);
    opl2_generate(stream.chip, samples.data() + start, n);
}

void opl2_stream_write_address(Opl2Stream& stream, uint64_t clock, uint8_t address,
                               std::vector<int16_t>& samples)
{
    opl2_stream_advance(stream, clock, samples);
    opl2_write_address(stream.chip, address);
}

void opl2_stream_write_data(Opl2Stream& stream, uint64_t clock, uint8_t value,
                            std::vector<int16_t>& samples)
{
    opl2_stream_advance(stream, clock, samples);
    if (stream.written && clock - stream.last_write_clock < OPL2_DATA_WRITE_CLOCKS) {
        ++stream.overrun_writes;
    }
    stream.written = true;
    stream.last_write_clock = clock;
    opl2_write_data(stream.chip, value);
}

uint8_t opl2_stream_read_status(Opl2Stream& stream, uint64_t clock, std::vector<int16_t>& samples)
{
    opl2_stream_advance(stream, clock, samples);
    return opl2_read_status(stream.chip);
}

std::vector<int16_t> opl2_render_log(const std::vector<Opl2Write>& log, uint64_t end_clock,
                                     uint32_t quirks)
{
    Opl2Stream stream;
    opl2_stream_reset(stream, quirks);
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(end_clock / OPL2_SAMPLE_CLOCKS + 1));
    for (const Opl2Write& write : log) {
        if (write.clock >= end_clock) {
            break;
        }
        opl2_stream_write_address(stream, write.clock, write.reg, samples);
        opl2_stream_write_data(stream, write.clock, write.value, samples);
    }
    opl2_stream_advance(stream, end_clock, samples);
    return samples;
}

Opl2Streams opl2_render_streams(const std::vector<Opl2Write>& log, size_t samples, uint32_t quirks)
{
    Opl2 chip;
    opl2_reset(chip, quirks);
    Opl2Streams out;
    out.sum.reserve(samples);
    out.dac.reserve(samples);
    const bool truncate = quirks & OPL2_QUIRK_DAC_TRUNCATION;
    auto step_to = [&](size_t due) {
        while (out.sum.size() < std::min(due, samples)) {
            const int32_t sum = opl2_step(chip);
            const int16_t value = opl2_clamp(sum);
            out.sum.push_back(sum);
            out.dac.push_back(truncate ? opl2_dac_value(opl2_dac_word(value)) : value);
        }
    };
    for (const Opl2Write& write : log) {
        step_to((write.clock + OPL2_SAMPLE_CLOCKS - 1) / OPL2_SAMPLE_CLOCKS);
        opl2_write(chip, write.reg, write.value);
    }
    step_to(samples);
    return out;
}
