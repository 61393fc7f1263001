// A Yamaha YM3812 (OPL2) core, exact to the die: sample for sample equal to a die-level model
// of the chip on every reference log but one sample of a random stress log (README.md says how
// that was shown, and what that sample is).
//
// The chip is one plain struct that its owner keeps by value: no pointers into itself, no
// allocation, copyable. Time is counted in samples (72 cycles of the chip's 3.58 MHz clock ΦM,
// 288 of the PC's 14.31818 MHz: 49,716 Hz) and, for the ports, in ΦM from ΦM 0 of sample 0.
//   - opl2_write_address_at / opl2_write_data_at: strobes of the two ports, in time order.
//     Each of the 18 slots takes a data write at its own moment of the 72-ΦM cycle, so one
//     write may reach some slots a sample or two before others, and a write overtaken by the
//     next strobe before its slot took it is lost, as on the chip.
//   - opl2_settle(chip, phi): no strobe before phi is still to come; says how many samples can
//     be made. opl2_stream.h drives all three from port accesses stamped with the PC's clock.
//   - opl2_write(chip, reg, value): a write every slot takes before the next sample, as the
//     common emulators apply writes; handy for tests.
//   - opl2_step / opl2_generate: the next sample(s).
//
// Start at opl2_step in opl2.cpp; the register map sits above opl2_write_data_at.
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
    // mix, though it still modulates; in its key-on sample it is in. Off: it is added.
    OPL2_QUIRK_MUTED_LEFT_OUT = 1u << 1,
    // The carriers of channels 6-8 (slots 15-17) are accumulated into the next output sample:
    // the DAC frame starts three slots before the end of the processing cycle.
    OPL2_QUIRK_LATE_CARRIERS_6_8 = 1u << 2,
    // Each slot takes a data write at its own moment of the 72-ΦM cycle, and a write
    // overtaken by the next strobe before its slot took it is lost. Off: every slot takes
    // every write at the next sample boundary, and none is lost.
    OPL2_QUIRK_SLOT_WRITE_TIMING = 1u << 3,
    // The DAC word (YM3014B) keeps a 10-bit mantissa: each sample loses 0-6 low bits,
    // truncated toward minus infinity. Off: the clamped linear sum is emitted.
    OPL2_QUIRK_DAC_TRUNCATION = 1u << 4,
    // x9h, xAh, xBh, xEh, xFh of the A0h/B0h/C0h groups alias to channels 0, 1, 2, 0, 1. Seen
    // only in a die-level model and in no reference log, so off by default: ignored.
    OPL2_QUIRK_CHANNEL_ADDRESS_ALIAS = 1u << 5,
    // The envelope timer's carry out of bit 17 comes back in at the bottom with its next
    // count (an end-around carry): after each wrap it runs one count further ahead of a plain
    // 18-bit counter, the first time at sample 2^19 (10.55 s). Off: it wraps plainly.
    OPL2_QUIRK_ENVELOPE_TIMER_CARRY = 1u << 6,
};

constexpr uint32_t OPL2_QUIRKS_CHIP = OPL2_QUIRK_ONES_COMPLEMENT | OPL2_QUIRK_MUTED_LEFT_OUT |
                                      OPL2_QUIRK_LATE_CARRIERS_6_8 | OPL2_QUIRK_SLOT_WRITE_TIMING |
                                      OPL2_QUIRK_DAC_TRUNCATION | OPL2_QUIRK_ENVELOPE_TIMER_CARRY;

enum class Opl2Envelope : uint8_t { Attack, Decay, Sustain, Release };

// The registers a slot reads, each as that slot has taken it.
enum Opl2Field : uint8_t {
    OPL2_FIELD_20,          // AM, VIB, EGT, KSR, MULT
    OPL2_FIELD_40,          // KSL, TL
    OPL2_FIELD_60,          // AR, DR
    OPL2_FIELD_80,          // SL, RR
    OPL2_FIELD_E0,          // waveform
    OPL2_FIELD_A0,          // the channel's F-number bits 7-0
    OPL2_FIELD_B0,          // the channel's key on, block, F-number bits 9-8
    OPL2_FIELD_C0,          // the channel's connection (bit 0)
    OPL2_FIELD_FB,          // the channel's feedback (C0h bits 3-1), read earlier than the rest
    OPL2_FIELD_BD,          // BDh as envelope and phase read it: depths, rhythm mode, drum keys
    OPL2_FIELD_RHYTHM,      // BDh as the output stage reads it, two slots later
    OPL2_FIELD_08,          // 08h: note select
    OPL2_FIELD_KEY_RHYTHM,  // BDh as the drum keys read rhythm mode: at the bass drum's moment
    OPL2_FIELD_LATCH,       // BDh as the cymbal's phase latch reads rhythm mode, a ΦM after it
    OPL2_FIELD_FEEDBACK_RHYTHM,  // BDh as the hi-hat's and the tom's feedback read rhythm mode
    OPL2_FIELD_CSM,              // not a register: a composite sine key-on for one sample (value 1)
    OPL2_FIELDS
};

// One of the 18 operator slots.
struct Opl2Operator {
    uint8_t reg[OPL2_FIELDS];

    // Decoded from reg whenever a field changes.
    bool tremolo;
    bool vibrato;
    bool key;       // the channel's key, the slot's drum key in rhythm mode, or a CSM key-on
    bool additive;  // the channel's connection: the carrier unmodulated, the modulator heard
    uint8_t waveform;
    uint8_t feedback;
    uint8_t tremolo_shift;       // 2 with BDh bit 7 (4.8 dB), 4 without (1 dB)
    uint8_t sustain_level;       // compared with level bits 8-4; 15 stands for 31
    uint16_t fixed_attenuation;  // key scale level + 4 * total level, in envelope units
    uint8_t rate[4];             // effective rate 0-63 by envelope state; 0: no change
    uint32_t increment;          // phase step per sample, vibrato included
    // Its envelope is to be looked at in the next sample, not only where its rate steps: a
    // register changed, or its level or state did in the last sample.
    bool attention;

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

// A write on its way to one slot: from sample `sample` on, the slot's field holds value.
struct Opl2Pickup {
    uint64_t sample;
    uint8_t slot;
    uint8_t field;
    uint8_t value;
};

constexpr uint32_t OPL2_PICKUP_QUEUE = 512;  // a power of two

// The last data write, until the next strobe or the passing of time settles what the chip
// makes of it (see opl2_settle).
struct Opl2PendingWrite {
    bool active;
    int64_t phi;
    uint8_t reg;
    uint8_t value;
};

struct Opl2 {
    uint32_t quirks;
    // opl2_generate makes every sample with opl2_step, slot by slot, instead of running
    // the samples between two pickups channel by channel: the same samples, slower; for
    // measuring and for checking the one against the other.
    bool sample_by_sample;
    uint8_t registers[256];  // the last value written at each address

    // The ports.
    uint8_t address;  // latched by the last address write
    int64_t address_phi;
    Opl2PendingWrite pending;
    int64_t settled_phi;   // no strobe is still to come before this ΦM
    uint32_t lost_writes;  // data writes lost for a slot, overwritten, or taken as addresses

    Opl2Operator slot[18];  // in processing order, which is register offset order

    uint8_t test;          // 01h
    bool waveform_select;  // 01h bit 5
    bool composite_sine;   // 08h bit 7
    Opl2Timer timer[2];
    uint64_t timer_sample;  // the next sample whose timer steps are still to come

    uint8_t vibrato_position;      // 0-7, one step every 1024 samples
    uint8_t tremolo;               // triangle value 0-105 this sample
    uint32_t envelope_counter;     // 18 bits, one count every two samples
    bool envelope_carry;           // its carry, added in with the next count
    uint8_t envelope_shift;        // latched in even samples: 1 + trailing zeros, or 0
    uint8_t envelope_counter_low;  // latched with it: counter mod 4
    uint32_t noise;                // 23-bit LFSR, 18 steps a sample, as at noise_sample's start
    uint64_t noise_sample;

    Opl2Pickup pickups[OPL2_PICKUP_QUEUE];  // a ring, in the order of their samples
    uint32_t pickup_head;
    uint32_t pickup_count;
    uint64_t next_pickup;  // the earliest sample of any queued pickup; UINT64_MAX when none

    uint16_t cymbal_latch;  // slot 17's 10-bit phase as the drums read it
    int32_t late_carriers;  // channels 6-8 carriers waiting for the next output sample
    uint64_t samples;       // samples made since reset: the number of the next one
};

// The DAC word the YM3014B receives: a 10-bit mantissa (offset binary) and an exponent 1-7.
struct Opl2DacWord {
    uint16_t mantissa;
    uint8_t exponent;
};

// The chip after its reset: all registers 0, every envelope in release at full attenuation,
// every phase 0; the LFO at 0, the envelope timer at 0 on an even sample, the noise register
// where power-on and the reset pulse left it.
void opl2_reset(Opl2& chip, uint32_t quirks = OPL2_QUIRKS_CHIP);

// Port strobes that start at ΦM phi, in time order and not before ΦM 72 * (chip.samples + 1).
void opl2_write_address_at(Opl2& chip, int64_t phi, uint8_t address);
void opl2_write_data_at(Opl2& chip, int64_t phi, uint8_t value);

// No strobe before ΦM phi is still to come. Returns the number of samples (counted from
// reset) whose every input is now known: opl2_step may be called until chip.samples is that.
uint64_t opl2_settle(Opl2& chip, int64_t phi);

// A data write to reg that every slot takes before the next sample, as if written at the
// end of the previous one; it settles any pending write first.
void opl2_write(Opl2& chip, uint8_t reg, uint8_t value);

// The status register at ΦM phi: bit 7 IRQ, bits 6-5 the timer flags; bits 2-1 read 1 on
// AdLib-compatible boards. Runs the timers up to phi.
uint8_t opl2_read_status(Opl2& chip, int64_t phi);

// Moves on to sample `sample` without making the samples in between: the registers take
// every write due by then; envelopes and phases stand still. For runs that need the chip's
// writes and status but not its sound.
void opl2_skip_to(Opl2& chip, uint64_t sample);

// One sample: returns the accumulator, the signed sum of every audible operator before
// clamping (18 bits wide on the chip).
int32_t opl2_step(Opl2& chip);

// n samples as the listener gets them: the DAC value of each sum, or the clamped sum when
// the DAC quirk is off.
void opl2_generate(Opl2& chip, int16_t* samples, size_t n);

// The next n samples' accumulator sums, and their output values when out is not null.
void opl2_generate_sums(Opl2& chip, int32_t* sums, int16_t* out, size_t n);

int16_t opl2_clamp(int32_t accumulator);
Opl2DacWord opl2_dac_word(int16_t value);
int16_t opl2_dac_value(Opl2DacWord word);
