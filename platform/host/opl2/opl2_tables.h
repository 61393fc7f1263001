// The two ROMs of the YM3812, regenerated from the formulas that reproduce the die contents
// bit for bit, and the small constant tables of the phase and envelope generators.
#pragma once

#include <cstdint>

// A point of a waveform as the block path reads it: the attenuation (OPL2_WAVE_MUTED where
// silent) and, beside it, 0 or all ones where the output is negated; two loads, no unpacking.
struct Opl2WavePoint {
    uint16_t attenuation;
    int16_t negate;
};

struct Opl2Tables {
    // Quarter-wave log-sine: attenuation of sin((x + 0.5) * pi / 512) in 1/256 octave units.
    uint16_t log_sine[256];
    // Fractional part of 2^(x / 256), ten bits. The chip stores it in reverse order.
    uint16_t exponent[256];
    // (1024 + exponent[255 - x]) * 2: the doubled mantissa an attenuation's low byte selects.
    uint16_t mantissa[256];
    // Per waveform and 10-bit phase: the log-sine attenuation of the phase's quarter (mirrored
    // in the falling quarters), OPL2_WAVE_NEGATIVE where the output is negated, and
    // OPL2_WAVE_MUTED where the waveform outputs 0.
    uint16_t wave[4][1024];
    // The same, split.
    Opl2WavePoint wave_points[4][1024];
    // mantissa[a & 0xFF] >> (a >> 8): the linear magnitude of an attenuation a, the log-sine
    // of a phase plus an envelope's (up to 0xFFF + 511 * 8, so the sum needs no clamp); 0 from
    // a = 3072 on.
    uint16_t linear[8192];
    // The envelope step (Opl2Step) an effective rate 0-63 takes in a sample, by the sample's
    // parity, the latched shift value 0-13 and the latched envelope counter mod 4; at
    // OPL2_RATE_ALWAYS, a step in every sample, for a slot whose envelope is to be looked at.
    uint8_t envelope_step[2][14][4][65];
};

constexpr uint16_t OPL2_WAVE_NEGATIVE = 0x8000;
constexpr uint16_t OPL2_WAVE_MUTED = 0x0FFF;  // saturates the attenuation: magnitude 0

enum Opl2Step : uint8_t { OPL2_STEP_NONE, OPL2_STEP_S, OPL2_STEP_M, OPL2_STEP_L };
constexpr uint8_t OPL2_RATE_ALWAYS = 64;

// Built on first use, then constant.
const Opl2Tables& opl2_tables();

// Doubled frequency multiple of register 20h-35h bits 0-3 (factor 1/2 stored as 1).
constexpr uint8_t OPL2_MULTIPLIER_X2[16] = {1,  2,  4,  6,  8,  10, 12, 14,
                                            16, 18, 20, 20, 24, 24, 30, 30};

// Key scale level ROM, indexed by F-number bits 9-6.
constexpr uint8_t OPL2_KEY_SCALE_LEVEL[16] = {0,  32, 40, 45, 48, 51, 53, 55,
                                              56, 58, 59, 60, 61, 62, 63, 64};
