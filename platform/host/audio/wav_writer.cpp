/*
 * Builds a WAV file in memory from 16-bit mono samples and hands it to program::write_output in
 * one piece. Integers go through byte-wise little-endian helpers, so the result does not depend on
 * the host's byte order. Chip output is passed through unchanged or resampled first, and an empty
 * result from the converter is the sign of failure.
 */
#include "platform/host/audio/wav_writer.h"

#include <soxr.h>

#include "platform/host/opl2/opl2_stream.h"
#include "platform/host/program/output_file.h"
#include "platform/pc_hardware.h"

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Takes exactly four characters, without the terminating zero; tag must have at least four.
void put_tag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// The exact rate of the chip's samples: 14,318,180 / 288 Hz.
constexpr double CHIP_RATE_HZ = double(MASTER_CLOCK_HZ) / OPL2_SAMPLE_CLOCKS;

}  // namespace

std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, uint32_t rate_hz)
{
    constexpr uint32_t CHANNELS = 1;
    constexpr uint32_t BYTES_PER_SAMPLE = 2;
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * BYTES_PER_SAMPLE);
    std::vector<uint8_t> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    // The RIFF size leaves out the eight bytes of tag and size: two samples make a 48-byte file
    // and 40 here.
    put32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, CHANNELS);
    put32(out, rate_hz);
    put32(out, rate_hz * CHANNELS * BYTES_PER_SAMPLE);
    put16(out, CHANNELS * BYTES_PER_SAMPLE);
    put16(out, 16);
    put_tag(out, "data");
    put32(out, data_bytes);
    for (int16_t s : samples) {
        put16(out, static_cast<uint16_t>(s));
    }
    return out;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate_hz,
               std::string& error)
{
    return program::write_output(path, wav_bytes(samples, rate_hz), error);
}

std::vector<int16_t> resample(const std::vector<int16_t>& samples, double from_hz, double to_hz)
{
    // The extra sample makes room for a fractional length: 49,716 samples to 48,000 Hz come to
    // about 48,000.09, so 48,001 places. The excess is cut off below.
    std::vector<int16_t> out(static_cast<size_t>(samples.size() * to_hz / from_hz + 1));
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    size_t produced = 0;
    const soxr_error_t error =
        soxr_oneshot(from_hz, to_hz, 1, samples.data(), samples.size(), nullptr, out.data(),
                     out.size(), &produced, &io, &quality, nullptr);
    out.resize(error ? 0 : produced);
    return out;
}

bool write_chip_wav(const std::string& path, const std::vector<int16_t>& chip_samples,
                    uint32_t rate_hz, std::string& error)
{
    if (rate_hz == OPL2_SAMPLE_RATE_HZ) {
        return write_wav(path, chip_samples, rate_hz, error);
    }
    const std::vector<int16_t> converted = resample(chip_samples, CHIP_RATE_HZ, rate_hz);
    // Empty input also converts to nothing, and that is no failure: it still yields a file with a
    // header alone.
    if (converted.empty() && !chip_samples.empty()) {
        error = "cannot write " + path + ": the sound cannot be converted to " +
                std::to_string(rate_hz) + " Hz";
        return false;
    }
    return write_wav(path, converted, rate_hz, error);
}
