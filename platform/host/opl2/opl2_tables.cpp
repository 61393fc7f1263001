#include "platform/host/opl2/opl2_tables.h"

#include <cmath>
namespace {

// Whether the bigger step is taken, by rate_lo and envelope counter mod 4.
constexpr bool STEP_PATTERN[4][4] = {
    {false, false, false, false},
    {true, false, false, false},
    {true, false, true, false},
    {true, true, true, false},
};

// The chip's rate rules. Rates up to 47 step only in odd samples, when rate_hi plus the
// latched shift (1 + trailing zeros of the 18-bit envelope counter, 0 when its low 13 bits
// are 0) lands on 12, or on 13 or 14 with the matching rate_lo bit; 48-51 step in every odd
// sample and in even ones by the pattern; 52-59 every sample, the pattern choosing between
// two sizes; 60-63 the large step every sample.
Opl2Step envelope_step(int rate, bool odd_sample, int shift, int counter_low)
{
    if (rate == 0) {
        return OPL2_STEP_NONE;
    }
    const int high = rate >> 2;
    const int low = rate & 3;
    const bool bigger = STEP_PATTERN[low][counter_low];
    switch (high) {
        case 15:
            return OPL2_STEP_L;
        case 14:
            return bigger ? OPL2_STEP_L : OPL2_STEP_M;
        case 13:
            return bigger ? OPL2_STEP_M : OPL2_STEP_S;
        case 12:
            return odd_sample || bigger ? OPL2_STEP_S : OPL2_STEP_NONE;
        default: {
            if (!odd_sample) {
                return OPL2_STEP_NONE;
            }
            const int x = (high + shift) & 15;
            const bool take = x == 12 || (x == 13 && (low & 2)) || (x == 14 && (low & 1));
            return take ? OPL2_STEP_S : OPL2_STEP_NONE;
        }
    }
}

Opl2Tables build()
{
    Opl2Tables t{};
    for (int x = 0; x < 256; ++x) {
        const double angle = (x + 0.5) * std::acos(-1.0) / 512.0;
        t.log_sine[x] = static_cast<uint16_t>(std::round(-std::log2(std::sin(angle)) * 256.0));
        t.exponent[x] = static_cast<uint16_t>(std::round((std::exp2(x / 256.0) - 1.0) * 1024.0));
    }
    for (int x = 0; x < 256; ++x) {
        t.mantissa[x] = static_cast<uint16_t>((1024 + t.exponent[255 - x]) * 2);
    }
    // Sine: + + - -; half-sine: + + 0 0; abs-sine: + + + +; rising quarters only: + 0 + 0.
    constexpr char QUARTERS[4][5] = {"++--", "++00", "++++", "+0+0"};
    for (int waveform = 0; waveform < 4; ++waveform) {
        for (int theta = 0; theta < 1024; ++theta) {
            const int quarter = theta >> 8;
            const int index = (quarter & 1) ? 255 - (theta & 0xFF) : theta & 0xFF;
            const char rule = QUARTERS[waveform][quarter];
            t.wave[waveform][theta] =
                rule == '0' ? OPL2_WAVE_MUTED
                            : static_cast<uint16_t>(t.log_sine[index] |
                                                    (rule == '-' ? OPL2_WAVE_NEGATIVE : 0));
            t.wave_points[waveform][theta] = {
                static_cast<uint16_t>(t.wave[waveform][theta] & ~OPL2_WAVE_NEGATIVE),
                static_cast<int16_t>(rule == '-' ? -1 : 0)};
        }
    }
    for (int a = 0; a < 8192; ++a) {
        t.linear[a] = a < 4096 ? static_cast<uint16_t>(t.mantissa[a & 0xFF] >> (a >> 8)) : 0;
    }
    for (int odd = 0; odd < 2; ++odd) {
        for (int shift = 0; shift < 14; ++shift) {
            for (int low = 0; low < 4; ++low) {
                for (int rate = 0; rate < 64; ++rate) {
                    t.envelope_step[odd][shift][low][rate] = envelope_step(rate, odd, shift, low);
                }
                t.envelope_step[odd][shift][low][OPL2_RATE_ALWAYS] = OPL2_STEP_S;
            }
        }
    }
    return t;
}

}  // namespace

const Opl2Tables& opl2_tables()
{
    static const Opl2Tables built = build();
    return built;
}
