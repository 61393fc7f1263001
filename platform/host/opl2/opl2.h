// A Yamaha YM3812 (OPL2) core, exact to the sample.
//
// The chip is one plain struct that its owner keeps by value: no pointers into itself, no
// allocation, copyable. It knows nothing of time; the owner calls opl2_step once per sample
// (72 cycles of the chip's 3.58 MHz clock, 288 of the PC's 14.31818 MHz: 49,716 Hz) and applies
// register writes between samples (see opl2_stream.h for writes stamped with a clock).
//
// Start at opl2_step in opl2.cpp; the register map sits above opl2_write.
#pragma once

#include <cstddef>
#include <cstdint>

// Behaviours in which the chip differs from the usual emulators. Each is on in
// OPL2_QUIRKS_CHIP; clearing one gives the common emulators' simplification, for comparison.
enum Opl2Quirk : uint32_t {
    // Negative half-waves are the one's complement of the positive ones (-v - 1), so a
    // silent sine still gives -1 in its negative half. Off: symmetric -v.
    OPL2_QUIRK_ONES_COMPLEMENT = 1u << 0,
    // An operator whose envelope is muted (not attacking, level >= 504) is left out of the
    // mix, though it still modulates. Off: it is added (as 0 or -1).
    OPL2_QUIRK_MUTED_LEFT_OUT = 1u << 1,
    // The carriers of channels 6-8 (slots 13h-15h) are accumulated into the next output
    // sample: the DAC frame starts three slots before the end of the processing cycle.
    OPL2_QUIRK_LATE_CARRIERS_6_8 = 1u << 2,
    // A write to A0h-C8h reaches the modulators of channels 0-2 one sample after their
    // carriers: the write is committed at a slot that lies between the two operators.
    OPL2_QUIRK_LATE_MODULATOR_PICKUP = 1u << 3,
    // The DAC word (YM3014B) keeps a 10-bit mantissa: each sample loses 0-6 low bits,
    // truncated toward minus infinity. Off: the clamped linear sum is emitted.
    OPL2_QUIRK_DAC_TRUNCATION = 1u << 4,
    // x9h, xAh, xBh, xEh, xFh of the A0h/B0h/C0h groups alias to channels 0, 1, 2, 0, 1. Seen
    // only in the die-level model, never confirmed on a chip, so off by default: ignored.
    OPL2_QUIRK_CHANNEL_ADDRESS_ALIAS = 1u << 5,
};

constexpr uint32_t OPL2_QUIRKS_CHIP = OPL2_QUIRK_ONES_COMPLEMENT | OPL2_QUIRK_MUTED_LEFT_OUT |
                                      OPL2_QUIRK_LATE_CARRIERS_6_8 |
                                      OPL2_QUIRK_LATE_MODULATOR_PICKUP | OPL2_QUIRK_DAC_TRUNCATION;

enum class Opl2Envelope : uint8_t { Attack, Decay, Sustain, Release };

// One of the 18 operator slots.
struct Opl2Operator {
    // 20h-35h
    bool tremolo;
    bool vibrato;
    bool sustained;       // EGT: hold at the sustain level while keyed
    bool key_scale_rate;  // KSR
    uint8_t multiplier_x2;
    // 40h-55h
    uint8_t key_scale_level;  // KSL as the register holds it: 0, 3, 1.5, 6 dB/oct for 0-3
    uint8_t total_level;      // 0.75 dB units
    // 60h-75h, 80h-95h
    uint8_t attack_rate;
    uint8_t decay_rate;
    uint8_t sustain_level;  // compared with level bits 8-4; 15 stands for 31
    uint8_t release_rate;
    // E0h-F5h
    uint8_t waveform;

    // The channel's A0h-C8h fields as this slot has picked them up.
    uint16_t fnum;
    uint8_t block;
    bool key_on;
    uint8_t feedback;
    bool additive;

    // Derived from the fields above whenever one changes.
    uint32_t increment;          // phase step per sample, vibrato included
    uint16_t fixed_attenuation;  // key scale level + 4 * total level, in envelope units
    uint8_t rate_offset;         // key scale rate offset added to 4 * R
    uint8_t rate[4];             // effective rate 0-63 by envelope state; 0: no change

    uint32_t phase;  // 19 bits; the operator reads bits 18-9
    uint16_t level;  // envelope attenuation, 9 bits, 0.1875 dB units
    Opl2Envelope envelope;
    int16_t output;           // last output, 13-bit signed
    int16_t previous_output;  // the one before: feedback averages the two
};

struct Opl2Timer {
    uint8_t preset;
    uint8_t count;
    bool running;
    bool masked;
    bool flag;
};

struct Opl2 {
    uint32_t quirks;
    uint8_t address;         // latched by a write to the address port
    uint8_t registers[256];  // last value accepted at each address
    Opl2Operator slot[18];   // in processing order, which is register offset order

    uint8_t test;          // 01h
    bool waveform_select;  // 01h bit 5
    bool composite_sine;   // 08h bit 7
    bool note_select;      // 08h bit 6
    bool tremolo_deep;     // BDh bit 7
    bool vibrato_deep;     // BDh bit 6
    bool rhythm;           // BDh bit 5
    uint8_t rhythm_keys;   // BDh bits 4-0
    Opl2Timer timer[2];

    uint16_t lfo_counter;          // 10 bits, one step a sample
    uint8_t vibrato_position;      // 0-7, one step every 1024 samples
    uint8_t tremolo_position;      // 0-209, one step every 64 samples
    uint8_t tremolo;               // triangle value 0-105, latched a sample after it moves
    uint8_t tremolo_attenuation;   // what AM operators add this sample: tremolo / 4 or / 16
    bool envelope_odd_sample;      // toggles every sample
    uint32_t envelope_counter;     // 18 bits, one step every two samples
    uint8_t envelope_shift;        // latched in even samples: 1 + trailing zeros, or 0
    uint8_t envelope_counter_low;  // latched with it: counter mod 4
    uint32_t noise;                // 23-bit LFSR of the rhythm instruments
    bool composite_key;            // a timer 1 overflow keys every operator for one sample

    uint8_t modulator_pickup;  // channels 0-2 whose modulator has yet to see a channel write
    int32_t late_carriers;     // channels 6-8 carriers waiting for the next output sample
    uint64_t samples;          // samples made since reset
};

// The DAC word the YM3014B receives: a 10-bit mantissa (offset binary) and an exponent 1-7.
struct Opl2DacWord {
    uint16_t mantissa;
    uint8_t exponent;
};

// Power-on reset: all registers 0, every envelope in release at full attenuation.
void opl2_reset(Opl2& chip, uint32_t quirks = OPL2_QUIRKS_CHIP);

void opl2_write_address(Opl2& chip, uint8_t address);
void opl2_write_data(Opl2& chip, uint8_t value);
// A data write to a register, as an address write followed by a data write.
void opl2_write(Opl2& chip, uint8_t reg, uint8_t value);
uint8_t opl2_read_status(const Opl2& chip);

// One sample: returns the accumulator, the signed sum of every audible operator before
// clamping (18 bits wide on the chip).
int32_t opl2_step(Opl2& chip);

// n samples as the listener gets them: clamped, and truncated by the DAC word when the
// chip's quirk is on.
void opl2_generate(Opl2& chip, int16_t* samples, size_t n);

int16_t opl2_clamp(int32_t accumulator);
Opl2DacWord opl2_dac_word(int16_t value);
int16_t opl2_dac_value(Opl2DacWord word);
