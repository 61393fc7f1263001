#include "platform/host/opl2/opl2_stream.h"

namespace {

int64_t phi_of(int64_t clock)
{
    return clock >= 0 ? (clock + 3) / 4 : -((-clock) / 4);
}

// Makes (or passes) the samples up to `due`.
void make_samples(Opl2Stream& stream, uint64_t due, std::vector<int16_t>* samples)
{
    Opl2& chip = stream.chip;
    if (due <= chip.samples) {
        return;
    }
    if (!samples) {
        opl2_skip_to(chip, due);
        return;
    }
    const size_t n = static_cast<size_t>(due - chip.samples);
    const size_t start = samples->size();
    samples->resize(start + n);
    opl2_generate(chip, samples->data() + start, n);
}

// Writes wait in the chip's pickup queue until samples are asked for; they are made once the
// queue is half full, before it could overflow, and at every access while timer 1 can key the
// operators in composite sine mode (its key-ons are pickups too, queued as the timers run).
bool queue_half_full(const Opl2& chip)
{
    return chip.pickup_count > OPL2_PICKUP_QUEUE / 2 ||
           (chip.composite_sine && chip.timer[0].running);
}

// The log's writes at their strobes: the address 98 clocks before the data.
template <typename Make>
void feed_log(Opl2& chip, const std::vector<Opl2Write>& log, uint64_t end_clock, Make make)
{
    for (const Opl2Write& write : log) {
        if (write.clock >= end_clock) {
            break;
        }
        const int64_t data = static_cast<int64_t>(write.clock);
        const int64_t address = data - static_cast<int64_t>(OPL2_ADDRESS_LEAD_CLOCKS);
        opl2_settle(chip, phi_of(address));
        opl2_write_address_at(chip, phi_of(address), write.reg);
        opl2_settle(chip, phi_of(data));
        opl2_write_data_at(chip, phi_of(data), write.value);
        if (queue_half_full(chip)) {
            make(opl2_settle(chip, phi_of(data)));
        }
    }
}

// A port access at clock, taken at its ΦM; the samples are made once the queue fills.
template <typename Take>
void take_access(Opl2Stream& stream, uint64_t clock, std::vector<int16_t>* samples, Take take)
{
    const int64_t phi = phi_of(static_cast<int64_t>(clock));
    opl2_settle(stream.chip, phi);
    take(phi);
    if (queue_half_full(stream.chip)) {
        make_samples(stream, opl2_settle(stream.chip, phi), samples);
    }
}

}  // namespace

void opl2_stream_reset(Opl2Stream& stream, uint32_t quirks)
{
    opl2_reset(stream.chip, quirks);
}

void opl2_stream_advance(Opl2Stream& stream, uint64_t clock, std::vector<int16_t>* samples)
{
    make_samples(stream, opl2_settle(stream.chip, phi_of(static_cast<int64_t>(clock))), samples);
}

void opl2_stream_write_address(Opl2Stream& stream, uint64_t clock, uint8_t address,
                               std::vector<int16_t>* samples)
{
    take_access(stream, clock, samples,
                [&](int64_t phi) { opl2_write_address_at(stream.chip, phi, address); });
}

void opl2_stream_write_data(Opl2Stream& stream, uint64_t clock, uint8_t value,
                            std::vector<int16_t>* samples)
{
    take_access(stream, clock, samples,
                [&](int64_t phi) { opl2_write_data_at(stream.chip, phi, value); });
}

uint8_t opl2_stream_read_status(Opl2Stream& stream, uint64_t clock, std::vector<int16_t>* samples)
{
    uint8_t status = 0;
    take_access(stream, clock, samples,
                [&](int64_t phi) { status = opl2_read_status(stream.chip, phi); });
    return status;
}

std::vector<int16_t> opl2_render_log(const std::vector<Opl2Write>& log, uint64_t end_clock,
                                     uint32_t quirks, bool sample_by_sample)
{
    Opl2Stream stream;
    opl2_stream_reset(stream, quirks);
    stream.chip.sample_by_sample = sample_by_sample;
    const uint64_t n = (end_clock + OPL2_SAMPLE_CLOCKS - 1) / OPL2_SAMPLE_CLOCKS;
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(n));
    auto make = [&](uint64_t ready) { make_samples(stream, ready < n ? ready : n, &samples); };
    feed_log(stream.chip, log, end_clock, make);
    opl2_settle(stream.chip, INT64_MAX);
    make(n);
    return samples;
}

Opl2Streams opl2_render_streams(const std::vector<Opl2Write>& log, size_t samples, uint32_t quirks,
                                bool sample_by_sample)
{
    Opl2 chip;
    opl2_reset(chip, quirks);
    chip.sample_by_sample = sample_by_sample;
    Opl2Streams out;
    out.sum.resize(samples);
    out.dac.resize(samples);
    auto make = [&](uint64_t ready) {
        const uint64_t to = ready < samples ? ready : samples;
        if (to > chip.samples) {
            const size_t from = static_cast<size_t>(chip.samples);
            opl2_generate_sums(chip, out.sum.data() + from, out.dac.data() + from,
                               static_cast<size_t>(to - chip.samples));
        }
    };
    feed_log(chip, log, UINT64_MAX, make);
    opl2_settle(chip, INT64_MAX);
    make(samples);
    return out;
}
