// The host's audio files: 16-bit mono PCM WAV at the chip's own rate, or converted to a
// common rate by libsoxr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Samples as the bytes of a RIFF WAVE file.
std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, uint32_t rate_hz);

// Writes samples as a RIFF WAVE file, whole or not at all (program::write_output); false with
// a message in error.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate_hz,
               std::string& error);

// The same sound at to_hz (44,100 or 48,000), by libsoxr's very-high-quality converter;
// empty if the converter refuses the rates.
std::vector<int16_t> resample(const std::vector<int16_t>& samples, double from_hz, double to_hz);

// Writes the chip's 49,716 Hz samples at rate_hz: as they are when rate_hz is the chip's rate,
// converted otherwise. False with a message in error if the file cannot be written or the rate
// converted.
bool write_chip_wav(const std::string& path, const std::vector<int16_t>& chip_samples,
                    uint32_t rate_hz, std::string& error);
