/*
 * Checks the WAV writer by reading its file back byte by byte, and the resampler by the length and
 * frequency of a converted tone. The file goes into a temporary directory that is removed when the
 * test ends, even if an ASSERT leaves it early.
 */
#include "platform/host/audio/wav_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char name[] = "/tmp/wav_test.XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Unsigned little-endian value of up to four bytes, built from the top byte down: 00h, 80h gives
// 8000h, which is how -32768 reads back.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | b[at + i];
    }
    return v;
}

TEST(WavWriter, WritesMono16BitPcmAtTheGivenRate)
{
    TempDir dir;
    const std::string file = dir.path + "/a.wav";
    std::string error;
    ASSERT_TRUE(write_wav(file, {0, 1, -1, 32767, -32768}, 49716, error)) << error;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(b.size(), 44u + 10u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes: 54 - 8 = 46.
    EXPECT_EQ(le(b, 4, 4), 46u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(b, 20, 2), 1u);  // PCM
    EXPECT_EQ(le(b, 22, 2), 1u);  // mono
    EXPECT_EQ(le(b, 24, 4), 49716u);
    EXPECT_EQ(le(b, 28, 4), 99432u);
    EXPECT_EQ(le(b, 34, 2), 16u);
    EXPECT_EQ(le(b, 40, 4), 10u);
    EXPECT_EQ(le(b, 44 + 6, 2), 32767u);
    EXPECT_EQ(le(b, 44 + 8, 2), 0x8000u);
    EXPECT_FALSE(write_wav(dir.path + "/missing/a.wav", {}, 49716, error));
}

TEST(WavWriter, ResamplingKeepsLengthAndPitch)
{
    // One second of a 1 kHz tone at the chip's rate.
    const double chip_hz = 14318180.0 / 288;
    std::vector<int16_t> tone;
    for (int i = 0; i < 49716; ++i) {
        tone.push_back(static_cast<int16_t>(10000 * std::sin(2 * M_PI * 1000 * i / chip_hz)));
    }
    for (double rate : {44100.0, 48000.0}) {
        const std::vector<int16_t> out = resample(tone, chip_hz, rate);
        EXPECT_NEAR(static_cast<double>(out.size()), rate, 2.0);
        int rising = 0;
        for (size_t i = 1000; i + 1 < out.size() - 1000; ++i) {
            rising += out[i] < 0 && out[i + 1] >= 0;
        }
        // The loop examines out.size() - 2001 pairs: at 44100 Hz 42099 / 44100 = 0.955 s. One
        // crossing more or less moves the result by about 1 Hz, within the 3 allowed.
        const double seconds = (out.size() - 2001) / rate;
        EXPECT_NEAR(rising / seconds, 1000.0, 3.0) << rate;
    }
}

}  // namespace
