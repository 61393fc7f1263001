// The chip's published test vectors, produced by a die-level model of the YM3812 and
// reproduced here sample for sample: the quick first line before the reference logs. Each
// starts from reset with waveform select on and keys its channel just after a sample boundary;
// k = 0 is the sample in which the operator sees its key-on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/opl2/chip_fixture.h"

namespace {

// Vector 1: channel 0's carrier alone, F = 512, block 4: one cycle every 128 samples.
std::vector<int> carrier_alone(uint8_t waveform, uint8_t total_level, int n)
{
    Opl2 chip = prepared_chip();
    // C0h = 1 makes the channel additive, so the carrier runs unmodulated; the modulator is
    // silenced because it would be added to the output.
    write_all(chip, operator_patch(0x03, 0x01, total_level, 0xF0, 0x00, waveform) +
                        silent_operator(0x00) + RegisterWrites{{0xC0, 0x01}, {0xA0, 0x00}});
    // The key-on goes last, after the patch. 32h is key-on (20h), block 4 and 2 in the top bits of
    // F, which with A0h = 0 gives F = 512. The phase grows by 512 << 4 >> 1 = 4096 a sample, and
    // 2^19 / 4096 = 128 samples a cycle.
    write_at_boundary(chip, 0xB0, 0x32);
    return run_from_key_on(chip, 3, n);
}

// Vector 4: channel 0's modulator alone, additive, with feedback: k = 1..16.
std::vector<int> feedback_modulator(uint8_t feedback)
{
    Opl2 chip = prepared_chip();
    // Feedback sits in bits 1-3 of C0h and bit 0 selects additive, so feedback 7 writes 0Fh. The
    // carrier is turned down to total level 63.
    write_all(chip, operator_patch(0x00, 0x01, 0x00, 0xF0, 0x00) +
                        RegisterWrites{{0x43, 0x3F},
                                       {0xE3, 0x01},
                                       {0xC0, static_cast<uint8_t>(feedback << 1 | 1)},
                                       {0xA0, 0x00}});
    write_at_boundary(chip, 0xB0, 0x32);
    return slice(run_from_key_on(chip, 0, 17), 1, 16);
}

// Vector 5: an FM pair, modulator at TL 16, both at AR 15, keyed by one write: k = 1..10 of
// the carrier. Channels 0-2 take it in the modulator a sample after the carrier.
std::vector<int> fm_pair(uint8_t channel, uint8_t modulator_offset)
{
    Opl2 chip = prepared_chip();
    const uint8_t m = modulator_offset;
    write_all(chip, operator_patch(m, 0x01, 0x10, 0xF0, 0x00) +
                        operator_patch(static_cast<uint8_t>(m + 3), 0x01, 0x00, 0xF0, 0x00) +
                        RegisterWrites{{static_cast<uint8_t>(0xC0 + channel), 0x00},
                                       {static_cast<uint8_t>(0xA0 + channel), 0x00}});
    write_at_boundary(chip, static_cast<uint8_t>(0xB0 + channel), 0x32);
    // The carrier is named by slot number, which has no gaps, while register offsets skip two
    // after every six: channel 3's carrier is at offset 0Bh but is slot 3 / 3 * 6 + 0 + 3 = 9.
    return slice(run_from_key_on(chip, channel / 3 * 6 + channel % 3 + 3, 11), 1, 10);
}

// The carrier's envelope level as each of n samples sees it from k = 1 on: in the key-on
// sample (k = 0) no step is made, the attack runs from the next.
std::vector<int> carrier_levels(const RegisterWrites& patch, uint8_t b0, int n)
{
    Opl2 chip = prepared_chip();
    write_all(chip, patch + silent_operator(0x00) + RegisterWrites{{0xC0, 0x01}, {0xA0, 0x00}});
    write_at_boundary(chip, 0xB0, b0);
    // Steps until the key-on is seen and the envelope leaves Release. b0 must have bit 20h set, or
    // this loop does not end.
    while (chip.slot[3].envelope == Opl2Envelope::Release) {
        opl2_step(chip);
    }
    std::vector<int> levels;
    for (int k = 0; k < n; ++k) {
        // Read before the step, so entry 0 is the level k = 1 starts from: 511 in the attack at
        // rate 52.
        levels.push_back(chip.slot[3].level);
        opl2_step(chip);
    }
    return levels;
}

// Eight successive levels of a decay that follows an instant attack (AR 15). The rate is 4 *
// decay_rate plus key scaling. With r20 = 01h and b0 = 26h (block 1) scaling adds nothing, so 13
// gives 52; with r20 = 11h and b0 = 3Eh (block 7) 15 gives 60 + 15, held at 63.
std::vector<int> decay_steps(uint8_t r20, uint8_t decay_rate, uint8_t b0)
{
    const uint8_t r60 = static_cast<uint8_t>(0xF0 | decay_rate);
    // Sustain level 15 lies far below what a decay reaches in 11 samples, so the steps are not cut
    // short.
    const std::vector<int> levels =
        carrier_levels(operator_patch(0x03, r20, 0x00, r60, 0xF0), b0, 11);
    return slice(levels, 2, 9);
}

std::vector<int> counting(int from, int step, int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(from + i * step);
    }
    return v;
}

// Smallest p > 0 with v[i + p] == v[i] for the first `span` entries.
int period_of(const std::vector<int>& v, int start, int span)
{
    // The bound keeps v[i + p] inside v: 400 entries with start 1 and span 128 let p run to 271.
    for (int p = 1; start + span + p <= static_cast<int>(v.size()); ++p) {
        bool same = true;
        for (int i = start; i < start + span && same; ++i) {
            same = v[i + p] == v[i];
        }
        if (same) {
            return p;
        }
    }
    // No period fits in the data; 0 cannot be mistaken for one, since p starts at 1.
    return 0;
}

// Runs a chip with no note keyed for n samples and collects what probe reads after each step, so
// entry 0 is the state after the first sample.
std::vector<int> lfo_trace(uint8_t bd, int n, std::function<int(const Opl2&)> probe)
{
    Opl2 chip = prepared_chip();
    opl2_write(chip, 0xBD, bd);
    std::vector<int> trace;
    for (int i = 0; i < n; ++i) {
        opl2_step(chip);
        trace.push_back(probe(chip));
    }
    return trace;
}

// The carrier's phase increment at each of the eight vibrato positions; bit 40h of the 41h patch
// value turns vibrato on. The base is 4096. The deep setting (BDh bit 40h) shifts F by at most 512
// >> 7 = 4, giving 516 << 4 >> 1 = 4128; the shallow one shifts it by half that, giving 4112.
std::vector<int> vibrato_increments(uint8_t bd)
{
    Opl2 chip = prepared_chip();
    write_all(chip, operator_patch(0x03, 0x41, 0x00, 0xF0, 0x00) +
                        RegisterWrites{{0xBD, bd}, {0xA0, 0x00}, {0xB0, 0x32}});
    opl2_step(chip);  // the writes are taken
    std::vector<int> increments;
    for (int position = 0; position < 8; ++position) {
        // The positions advance from 0 to 7, so waiting for them in this order meets all eight in
        // one turn; a position the chip already stands at takes no step.
        while (chip.vibrato_position != position) {
            opl2_step(chip);
        }
        increments.push_back(static_cast<int>(chip.slot[3].increment));
    }
    return increments;
}

// One vector or part of one. measure is called from the test body, not while CASES is built, so a
// check inside it reports to the running test.
struct VectorCase {
    const char* name;
    std::function<std::vector<int>()> measure;
    std::vector<int> expected;
};

// The negative half-wave is the bitwise complement of the positive one, not its negation: 12, 213
// and 4084 come back as -13, -214 and -4085.
const VectorCase CASES[] = {
    {"1 sine k=1..11",
     [] { return slice(carrier_alone(0, 0, 12), 1, 11); },
     {213, 413, 612, 809, 1005, 1198, 1387, 1575, 1760, 1935, 2110}},
    {"1 sine k=30..34",
     [] { return slice(carrier_alone(0, 0, 35), 30, 34); },
     {4062, 4084, 4084, 4074, 4062}},
    {"1 sine k=62..68",
     [] { return slice(carrier_alone(0, 0, 69), 62, 68); },
     {388, 188, -13, -214, -414, -613, -810}},
    {"1 sine k=94..98",
     [] { return slice(carrier_alone(0, 0, 99), 94, 98); },
     {-4063, -4085, -4085, -4075, -4063}},
    {"1 sine period, max, min",
     [] {
         const std::vector<int> out = carrier_alone(0, 0, 400);
         return std::vector<int>{period_of(out, 1, 128), *std::max_element(out.begin(), out.end()),
                                 *std::min_element(out.begin(), out.end())};
     },
     {128, 4084, -4085}},
    {"2 half-sine k=64..127", [] { return slice(carrier_alone(1, 0, 128), 64, 127); },
     std::vector<int>(64, 0)},
    {"2 abs-sine k=64..66", [] { return slice(carrier_alone(2, 0, 67), 64, 66); }, {12, 213, 413}},
    {"2 quarter-sine k=31..66",
     [] {
         // A quarter of the cycle is 32 samples. The result packs the peak at k = 31, the number
         // of zeros among the 32 samples of the second quarter, and the start of the third
         // quarter, which rises like the first.
         const std::vector<int> out = carrier_alone(3, 0, 67);
         std::vector<int> picked = {out[31]};
         const std::vector<int> quiet = slice(out, 32, 63);
         picked.push_back(static_cast<int>(std::count(quiet.begin(), quiet.end(), 0)));
         for (int v : slice(out, 64, 66)) {
             picked.push_back(v);
         }
         return picked;
     },
     {4084, 32, 12, 213, 413}},
    {"3 total level peaks at k=31 and 32",
     [] {
         std::vector<int> peaks;
         // A step of total level is 0.75 dB, so eight steps about halve the peak: 4084, 2042, 1021
         // and 510 at levels 0, 8, 16 and 24.
         for (uint8_t n : {0, 1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 63}) {
             const std::vector<int> out = carrier_alone(0, n, 33);
             EXPECT_EQ(out[31], out[32]) << "TL " << int{n};
             peaks.push_back(out[31]);
         }
         return peaks;
     },
     {4084, 3746, 3434, 2888, 2042, 1021, 510, 255, 127, 63, 31, 17}},
    {"4 feedback 7",
     [] { return feedback_modulator(7); },
     {213, 1690, 312, -513, -264, -3193, 3954, 4084, 833, 4020, 4052, 1623, 338, -2157, -3617,
      -3987}},
    {"4 feedback 1",
     [] { return slice(feedback_modulator(1), 0, 7); },
     {213, 413, 662, 906, 1150, 1387, 1596, 1828}},
    {"4 feedback 2",
     [] { return slice(feedback_modulator(2), 0, 7); },
     {213, 437, 736, 1030, 1317, 1623, 1893, 2174}},
    {"4 feedback 3",
     [] { return slice(feedback_modulator(3), 0, 7); },
     {213, 487, 858, 1317, 1779, 2282, 2736, 3132}},
    {"4 feedback 4",
     [] { return slice(feedback_modulator(4), 0, 7); },
     {213, 563, 1198, 2088, 3132, 3932, 4052, 3838}},
    {"4 feedback 5",
     [] { return slice(feedback_modulator(5), 0, 7); },
     {213, 736, 2004, 3870, 2442, 1690, 3828, 2422}},
    {"4 feedback 6",
     [] { return slice(feedback_modulator(6), 0, 7); },
     {213, 1052, 3676, -2585, 3606, 3596, -1646, 3880}},
    {"5 FM on channel 3",
     [] { return fm_pair(3, 0x08); },
     {1504, 2736, 3616, 4052, 3986, 3454, 2544, 1342, -13, -1269}},
    {"5 FM on channel 0",
     [] { return fm_pair(0, 0x00); },
     {213, 1690, 2880, 3706, 4074, 3944, 3344, 2384, 1150, -214}},
    {"6 nine carriers at peak: sum, clamp, DAC word, DAC value",
     [] {
         Opl2 chip = prepared_chip();
         opl2_write(chip, 0x01, 0x24);  // waveform select, phase hold
         for (uint8_t ch = 0; ch < 9; ++ch) {
             const uint8_t m = static_cast<uint8_t>(ch / 3 * 8 + ch % 3);
             // F = 136, block 7 and multiple 15 make an increment of (136 << 7 >> 1) * 15 =
             // 130560, and 130560 >> 9 = 255 is the last step of the sine's first quarter, its
             // peak. Nine carriers at 4084 sum to 36756.
             write_all(chip, operator_patch(static_cast<uint8_t>(m + 3), 0x0F, 0x00, 0xF0, 0x00) +
                                 silent_operator(m) +
                                 RegisterWrites{{static_cast<uint8_t>(0xC0 + ch), 0x00},
                                                {static_cast<uint8_t>(0xA0 + ch), 0x88},
                                                {static_cast<uint8_t>(0xB0 + ch), 0x3C}});
         }
         const int sum = run(chip, 4)[2];
         // The sum does not fit 16 bits, so it is clamped before the DAC word is formed. Exponent
         // 7 means steps of 64: (1023 - 512) * 64 = 32704.
         const int16_t clamped = opl2_clamp(sum);
         const Opl2DacWord word = opl2_dac_word(clamped);
         return std::vector<int>{sum, clamped, word.exponent, word.mantissa, opl2_dac_value(word)};
     },
     {36756, 32767, 7, 1023, 32704}},
    {"7 DAC truncation",
     [] {
         std::vector<int> out;
         // Dropped low bits round toward minus infinity. 785 and -613 fall where the step is 2 and
         // give 784 and -614; 32672 falls where it is 64 and gives 32640; -13 passes whole.
         for (int16_t v : {785, -613, -13, 32672}) {
             out.push_back(opl2_dac_value(opl2_dac_word(v)));
         }
         return out;
     },
     {784, -614, -13, 32640}},
    {"8 attack at rate 52",
     [] { return carrier_levels(operator_patch(0x03, 0x01, 0x00, 0xD0, 0x00), 0x26, 36); },
     {511, 447, 391, 342, 299, 261, 228, 199, 174, 152, 132, 115, 100, 87, 76, 66, 57, 49,
      42,  36,  31,  27,  23,  20,  17,  14,  12,  10,  8,   6,   5,   4,  3,  2,  1,  0}},
    {"8 decay at rate 52: +1", [] { return decay_steps(0x01, 13, 0x26); }, counting(1, 1, 8)},
    {"8 decay at rate 56: +2", [] { return decay_steps(0x01, 14, 0x26); }, counting(2, 2, 8)},
    {"8 decay at rate 60: +4", [] { return decay_steps(0x01, 15, 0x26); }, counting(4, 4, 8)},
    {"8 decay at rate 63: +4", [] { return decay_steps(0x11, 15, 0x3E); }, counting(4, 4, 8)},
    {"9 AR=15 mid-attack freezes",
     [] {
         Opl2 chip = prepared_chip();
         write_all(chip, operator_patch(0x03, 0x01, 0x00, 0x80, 0x00) + silent_operator(0x00) +
                             RegisterWrites{{0xC0, 0x01}, {0xA0, 0x00}, {0xB0, 0x32}});
         run(chip, 300);
         const int at_write = chip.slot[3].level;
         // Attack rate 15 jumps to full level only at a key-on. Set in the middle of a slower
         // attack it makes no more steps, so 5000 samples later the level is unchanged and the
         // envelope still in Attack.
         opl2_write(chip, 0x63, 0xF0);
         run(chip, 5000);
         return std::vector<int>{at_write > 0 && at_write < 511, chip.slot[3].level - at_write,
                                 chip.slot[3].envelope == Opl2Envelope::Attack};
     },
     {1, 0, 1}},
    {"10 tremolo: period, peak, depth 4.8 dB and 1 dB",
     [] {
         // tremolo is read before any depth is applied; the two probes below shift it themselves:
         // 105 >> 2 = 26 and 105 >> 4 = 6, at 0.1875 dB a step 4.875 and 1.125 dB.
         const std::vector<int> t =
             lfo_trace(0xC0, 3 * 13440, [](const Opl2& c) { return c.tremolo; });
         const std::vector<int> deep =
             lfo_trace(0x80, 13440, [](const Opl2& c) { return c.tremolo >> 2; });
         const std::vector<int> shallow =
             lfo_trace(0x00, 13440, [](const Opl2& c) { return c.tremolo >> 4; });
         return std::vector<int>{period_of(t, 1, 13440), *std::max_element(t.begin(), t.end()),
                                 *std::max_element(deep.begin(), deep.end()),
                                 *std::max_element(shallow.begin(), shallow.end())};
     },
     {13440, 105, 26, 6}},
    {"10 vibrato: 1024 samples a step, 8 steps",
     [] {
         const std::vector<int> v =
             lfo_trace(0x00, 3 * 8192, [](const Opl2& c) { return c.vibrato_position; });
         // adjacent_find gives the last sample before a change, so the two results are the ends of
         // successive steps and lie one whole step apart. Measuring from the start of the trace
         // could count a shortened first step.
         const auto first_step = std::adjacent_find(v.begin(), v.end(), std::not_equal_to<int>());
         const auto second_step =
             std::adjacent_find(first_step + 1, v.end(), std::not_equal_to<int>());
         return std::vector<int>{static_cast<int>(second_step - first_step), period_of(v, 0, 8192)};
     },
     {1024, 8192}},
    {"10 vibrato 14 cent at F=512",
     [] { return vibrato_increments(0x40); },
     {4096, 4112, 4128, 4112, 4096, 4080, 4064, 4080}},
    {"10 vibrato 7 cent at F=512",
     [] { return vibrato_increments(0x00); },
     {4096, 4104, 4112, 4104, 4096, 4088, 4080, 4088}},
};

TEST(Opl2Vectors, ReproducedSampleForSample)
{
    for (const VectorCase& c : CASES) {
        // Names the vector in a failure, including one from a check inside measure. A mismatch
        // does not stop the vectors after it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.measure(), c.expected);
    }
}

}  // namespace
