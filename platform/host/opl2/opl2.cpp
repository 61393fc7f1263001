#include "platform/host/opl2/opl2.h"

#include <cstring>

#include "platform/host/opl2/opl2_tables.h"

namespace {

// Slot of each channel's modulator; its carrier is three slots later.
constexpr uint8_t MODULATOR_SLOT[9] = {0, 1, 2, 6, 7, 8, 12, 13, 14};
constexpr uint8_t CARRIER_DISTANCE = 3;

// Rhythm mode's instruments: bass drum on channel 6; hi-hat, snare, tom, cymbal on slots
// 11h, 14h, 12h, 15h; BDh bits 4-0 key BD, SD, TOM, TC, HH.
constexpr uint8_t SLOT_HIHAT = 13;
constexpr uint8_t SLOT_SNARE = 16;
constexpr uint8_t SLOT_TOM = 14;
constexpr uint8_t SLOT_CYMBAL = 17;

// 01h test bits the core models.
constexpr uint8_t TEST_ENVELOPE_ZERO = 0x01;  // every operator at full volume
constexpr uint8_t TEST_PHASE_HOLD = 0x04;     // each phase reloaded with its increment
constexpr uint8_t TEST_WAVEFORM_SELECT = 0x20;
constexpr uint8_t TEST_LFO_RESET = 0x80;  // LFO counters held at 0, noise filled with ones

// Status bits 2-1 are not driven by the chip; AdLib-compatible boards read them as 1.
constexpr uint8_t STATUS_UNDRIVEN_BITS = 0x06;

#define ALWAYS_INLINE inline __attribute__((always_inline))

constexpr uint16_t LEVEL_MAX = 511;
constexpr uint16_t LEVEL_MUTE = 0x1F8;  // top six bits set: forced to 511 outside attack
constexpr uint32_t PHASE_MASK = (1u << 19) - 1;
constexpr uint32_t NOISE_MASK = (1u << 23) - 1;

// Effective rates 60-63: instant at key-on, no steps after it.
constexpr uint8_t RATE_INSTANT = 60;

// ---- derived values ---------------------------------------------------------------------

int vibrato_offset(const Opl2& chip, uint16_t fnum)
{
    const int shift = chip.vibrato_deep ? 7 : 8;
    const int big = fnum >> shift;
    const int small = fnum >> (shift + 1);
    switch (chip.vibrato_position) {
        case 1:
        case 3:
            return small;
        case 2:
            return big;
        case 5:
        case 7:
            return -small;
        case 6:
            return -big;
        default:
            return 0;
    }
}

void update_increment(const Opl2& chip, Opl2Operator& op)
{
    uint32_t fnum = op.fnum;
    if (op.vibrato) {
        fnum = static_cast<uint32_t>(fnum + vibrato_offset(chip, op.fnum)) & 0x7FF;
    }
    const uint32_t shifted = (fnum << op.block) >> 1;
    op.increment = (shifted * op.multiplier_x2) >> 1;
}

void update_attenuation(Opl2Operator& op)
{
    const int k = OPL2_KEY_SCALE_LEVEL[op.fnum >> 6] + 8 * op.block - 64;
    const int base = k > 0 ? k : 0;
    // KSL 1 = 3 dB/oct, 2 = 1.5 dB/oct, 3 = 6 dB/oct, in units of 0.1875 dB.
    constexpr uint8_t KSL_SHIFT[4] = {0, 1, 0, 2};
    const int ksl = op.key_scale_level == 0 ? 0 : base << KSL_SHIFT[op.key_scale_level];
    op.fixed_attenuation = static_cast<uint16_t>(ksl + 4 * op.total_level);
}

// Effective rate 4 * R + offset, up to 63, per envelope state; R = 0 means no change.
void update_rates(Opl2Operator& op)
{
    const uint8_t sustain_rate = op.sustained ? 0 : op.release_rate;
    const uint8_t rates[4] = {op.attack_rate, op.decay_rate, sustain_rate, op.release_rate};
    for (int i = 0; i < 4; ++i) {
        const int effective = 4 * rates[i] + op.rate_offset;
        op.rate[i] = static_cast<uint8_t>(rates[i] == 0 ? 0 : effective < 63 ? effective : 63);
    }
}

void update_rate_offset(const Opl2& chip, Opl2Operator& op)
{
    const int split_bit = chip.note_select ? 8 : 9;
    const int ks4 = 2 * op.block + ((op.fnum >> split_bit) & 1);
    op.rate_offset = static_cast<uint8_t>(op.key_scale_rate ? ks4 : ks4 >> 2);
    update_rates(op);
}

void update_derived(const Opl2& chip, Opl2Operator& op)
{
    update_increment(chip, op);
    update_attenuation(op);
    update_rate_offset(chip, op);
}

void pick_up_channel(const Opl2& chip, Opl2Operator& op, int channel)
{
    const uint8_t a0 = chip.registers[0xA0 + channel];
    const uint8_t b0 = chip.registers[0xB0 + channel];
    const uint8_t c0 = chip.registers[0xC0 + channel];
    op.fnum = static_cast<uint16_t>(a0 | (b0 & 0x03) << 8);
    op.block = (b0 >> 2) & 0x07;
    op.key_on = (b0 & 0x20) != 0;
    op.feedback = (c0 >> 1) & 0x07;
    op.additive = (c0 & 0x01) != 0;
    update_derived(chip, op);
}

// ---- envelope generator -----------------------------------------------------------------

// Advances the envelope by one sample; returns true when a key-on restarts the phase.
// steps: this sample's row of the envelope step table, by effective rate.
ALWAYS_INLINE bool step_envelope(const uint8_t* steps, Opl2Operator& op, bool key)
{
    bool restart = false;
    if (key) {
        if (op.envelope == Opl2Envelope::Release) {
            op.envelope = Opl2Envelope::Attack;
            restart = true;
            if (op.rate[0] >= RATE_INSTANT) {
                op.level = 0;
            }
        }
    } else if (op.envelope != Opl2Envelope::Release) {
        op.envelope = Opl2Envelope::Release;
    }

    const uint8_t rate = op.rate[static_cast<int>(op.envelope)];
    switch (op.envelope) {
        case Opl2Envelope::Attack: {
            if (op.level == 0) {
                if (!restart) {
                    op.envelope = Opl2Envelope::Decay;
                }
                return restart;
            }
            // At rate_hi 15 the attack only happens at key-on: an attack in progress
            // whose rate becomes 60-63 freezes where it is.
            if (rate >= RATE_INSTANT) {
                return restart;
            }
            // S, M, L move the level by ~L/8, ~L/4, ~L/2; no step moves it by nothing.
            const int step = steps[rate];
            const int inverted = -static_cast<int>(op.level) - 1;
            op.level = static_cast<uint16_t>(op.level + ((inverted >> (4 - step)) & -(step != 0)));
            return restart;
        }
        case Opl2Envelope::Decay: {
            const int sustain = op.sustain_level == 15 ? 31 : op.sustain_level;
            if ((op.level >> 4) == sustain) {
                op.envelope = Opl2Envelope::Sustain;
                return restart;
            }
            break;
        }
        case Opl2Envelope::Sustain:
        case Opl2Envelope::Release:
            break;
    }
    op.level = static_cast<uint16_t>(op.level + ((1 << steps[rate]) >> 1));  // 0, 1, 2, 4
    if (op.level >= LEVEL_MUTE) {
        op.level = LEVEL_MAX;
    }
    return restart;
}

// ---- operator -------------------------------------------------------------------------

bool muted(const Opl2Operator& op)
{
    return op.envelope != Opl2Envelope::Attack && op.level >= LEVEL_MUTE;
}

// The operator's 13-bit output at 10-bit phase theta.
// What every slot of one sample shares, read from the chip once.
struct SampleContext {
    const Opl2Tables& tables;
    const uint8_t* steps;          // this sample's envelope steps by effective rate
    uint32_t tremolo_attenuation;  // added by operators with AM on
    uint32_t attenuation_mask;     // 0 under test bit 0 (envelopes at 0), else all ones
    int symmetric;                 // 1 when the negative half is -v instead of -v - 1
    bool phase_hold;
    bool extra_keys;  // rhythm mode or a composite sine key-on
};

// The operator's 13-bit output at 10-bit phase theta: log-sine of the phase plus the
// attenuation, back to linear through the exponent ROM. Negative halves are the one's
// complement (-v - 1) on the chip. Branch-free: a sine's sign flips every half cycle, which no
// predictor follows.
ALWAYS_INLINE int16_t operator_output(const SampleContext& s, const Opl2Operator& op,
                                      uint32_t theta)
{
    uint32_t attenuation =
        op.level + op.fixed_attenuation + (s.tremolo_attenuation & -uint32_t{op.tremolo});
    attenuation = (attenuation < LEVEL_MAX ? attenuation : LEVEL_MAX) & s.attenuation_mask;
    const uint32_t wave = s.tables.wave[op.waveform][theta];
    uint32_t total = (wave & 0x0FFF) + (attenuation << 3);
    total = total < 4095 ? total : 4095;
    const int magnitude = s.tables.linear[total];
    const int negate = -static_cast<int>(wave >> 15);  // 0 or all ones
    return static_cast<int16_t>((magnitude ^ negate) + (s.symmetric & negate));
}

bool rhythm_key(const Opl2& chip, int slot)
{
    switch (slot) {
        case 12:
        case 15:
            return chip.rhythm_keys & 0x10;
        case SLOT_SNARE:
            return chip.rhythm_keys & 0x08;
        case SLOT_TOM:
            return chip.rhythm_keys & 0x04;
        case SLOT_CYMBAL:
            return chip.rhythm_keys & 0x02;
        case SLOT_HIHAT:
            return chip.rhythm_keys & 0x01;
        default:
            return false;
    }
}

// Envelope and phase of one slot, moved on to the next sample.
ALWAYS_INLINE void step_slot(Opl2& chip, const SampleContext& s, int slot)
{
    Opl2Operator& op = chip.slot[slot];
    const bool key = op.key_on || (s.extra_keys &&
                                   (chip.composite_key || (chip.rhythm && rhythm_key(chip, slot))));
    bool restart = false;
    if (key || op.envelope != Opl2Envelope::Release || op.level != LEVEL_MAX) {
        restart = step_envelope(s.steps, op, key);
    }
    const uint32_t from = restart || s.phase_hold ? 0 : op.phase;
    op.phase = (from + op.increment) & PHASE_MASK;
}

uint32_t feedback_phase(const Opl2Operator& op)
{
    if (op.feedback == 0) {
        return 0;
    }
    return static_cast<uint32_t>((op.output + op.previous_output) >> (9 - op.feedback));
}

// ---- global counters --------------------------------------------------------------------

void tick_timer(Opl2& chip, int index)
{
    Opl2Timer& timer = chip.timer[index];
    if (!timer.running) {
        return;
    }
    if (++timer.count == 0) {
        timer.count = timer.preset;
        if (!timer.masked) {
            timer.flag = true;
        }
        if (index == 0 && chip.composite_sine) {
            chip.composite_key = true;
        }
    }
}

void step_vibrato(Opl2& chip)
{
    chip.vibrato_position = (chip.vibrato_position + 1) & 7;
    for (Opl2Operator& op : chip.slot) {
        if (op.vibrato) {
            update_increment(chip, op);
        }
    }
}

void step_counters(Opl2& chip)
{
    chip.composite_key = false;
    // The tremolo value moved last sample is seen from this one on.
    const int position = chip.tremolo_position;
    chip.tremolo = static_cast<uint8_t>(position <= 105 ? position : 210 - position);
    if (chip.test & TEST_LFO_RESET) {
        chip.lfo_counter = 0;
        chip.tremolo_position = 0;
        if (chip.vibrato_position != 0) {
            chip.vibrato_position = 7;  // the step below wraps it to 0
            step_vibrato(chip);
        }
    } else {
        chip.lfo_counter = (chip.lfo_counter + 1) & 0x3FF;
        if ((chip.lfo_counter & 63) == 0) {
            chip.tremolo_position = chip.tremolo_position == 209 ? 0 : chip.tremolo_position + 1;
        }
        if (chip.lfo_counter == 0) {
            step_vibrato(chip);
        }
    }
    if ((chip.lfo_counter & 3) == 0) {
        tick_timer(chip, 0);
    }
    if ((chip.lfo_counter & 15) == 0) {
        tick_timer(chip, 1);
    }
}

void latch_envelope_counter(Opl2& chip)
{
    if (chip.envelope_odd_sample) {
        return;
    }
    const uint32_t counter = chip.envelope_counter;
    chip.envelope_shift =
        (counter & 0x1FFF) == 0 ? 0 : static_cast<uint8_t>(1 + __builtin_ctz(counter));
    chip.envelope_counter_low = counter & 3;
    chip.envelope_counter = (counter + 1) & 0x3FFFF;
}

// The noise bit after one sample: the LFSR (x^23 + x^9 + 1) steps once a slot.
bool step_noise(Opl2& chip)
{
    uint32_t lfsr = chip.noise;
    for (int i = 0; i < 18; ++i) {
        const uint32_t bit = ((lfsr >> 22) ^ (lfsr >> 8)) & 1;
        lfsr = ((lfsr << 1) | bit) & NOISE_MASK;
        if (lfsr == 0) {
            lfsr = 1;
        }
    }
    chip.noise = lfsr;
    return lfsr & 1;
}

struct PercussionPhases {
    uint32_t hihat;
    uint32_t snare;
    uint32_t cymbal;
};

// In rhythm mode the hi-hat, snare and cymbal read phases made of a few bits of the hi-hat
// and cymbal slots' phases and a noise bit: bits 2, 3, 7 of one and 3, 5 of the other ring
// against each other, bit 8 of the hi-hat slot drives the snare.
PercussionPhases percussion_phases(const Opl2& chip, bool noise)
{
    const uint32_t hh = chip.slot[SLOT_HIHAT].phase >> 9;
    const uint32_t tc = chip.slot[SLOT_CYMBAL].phase >> 9;
    const uint32_t ring = (((hh >> 2) ^ (hh >> 7)) | (hh >> 3) | ((tc >> 3) ^ (tc >> 5))) & 1;
    const uint32_t bit8 = (hh >> 8) & 1;
    return {ring << 9 | ((ring ^ noise) ? 0xD0 : 0x34), bit8 << 9 | (bit8 ^ noise) << 8,
            ring << 9 | 0x100};
}

// A carrier is always heard, a modulator only in additive connection.
constexpr bool IS_CARRIER[18] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};

}  // namespace

void opl2_reset(Opl2& chip, uint32_t quirks)
{
    std::memset(&chip, 0, sizeof chip);
    chip.quirks = quirks;
    chip.noise = 1;
    for (Opl2Operator& op : chip.slot) {
        op.envelope = Opl2Envelope::Release;
        op.level = LEVEL_MAX;
        op.multiplier_x2 = OPL2_MULTIPLIER_X2[0];
    }
}

void opl2_write_address(Opl2& chip, uint8_t address)
{
    chip.address = address;
}

void opl2_write_data(Opl2& chip, uint8_t value)
{
    opl2_write(chip, chip.address, value);
}

// Register map (write only):
//   01h       --x----- waveform select enable; x-xxx-x- test bits (7: LFO reset,
//                       3: fast LFO, 2: phase hold, 1: fast timers, 0: envelopes at 0)
//   02h       xxxxxxxx timer 1 preset, counts every 4 samples (80 us)
//   03h       xxxxxxxx timer 2 preset, counts every 16 samples (320 us)
//   04h       x------- clear both flags, the rest of the write ignored
//             -xx----- mask timer 1, timer 2
//             ------xx start timer 2, timer 1 (loads the preset)
//   08h       x------- composite sine mode; -x------ note select (KSR split bit)
//   20h-35h   x------- tremolo; -x------ vibrato; --x----- sustained; ---x---- KSR
//             ----xxxx frequency multiple
//   40h-55h   xx------ key scale level; --xxxxxx total level
//   60h-75h   xxxx---- attack rate; ----xxxx decay rate
//   80h-95h   xxxx---- sustain level; ----xxxx release rate
//   A0h-A8h   xxxxxxxx F-number bits 7-0
//   B0h-B8h   --x----- key on; ---xxx-- block; ------xx F-number bits 9-8
//   BDh       x------- tremolo depth 4.8 dB; -x------ vibrato depth 14 cent
//             --x----- rhythm mode; ---xxxxx keys of BD, SD, TOM, TC, HH
//   C0h-C8h   ----xxx- feedback; -------x additive connection
//   E0h-F5h   ------xx waveform (needs waveform select enable)
// Operator registers: offsets 00-05, 08-0D, 10-15 within each group; the others do nothing.
void opl2_write(Opl2& chip, uint8_t reg, uint8_t value)
{
    chip.address = reg;
    if ((reg >= 0x20 && reg < 0xA0) || reg >= 0xE0) {
        const int offset = reg & 0x1F;
        if (offset >= 0x16 || (offset & 7) >= 6) {
            return;
        }
        if (reg >= 0xE0 && !chip.waveform_select) {
            return;  // ignored, and the stored waveform stays in use
        }
        chip.registers[reg] = value;
        Opl2Operator& op = chip.slot[(offset >> 3) * 6 + (offset & 7)];
        switch (reg & 0xE0) {
            case 0x20:
                op.tremolo = value & 0x80;
                op.vibrato = value & 0x40;
                op.sustained = value & 0x20;
                op.key_scale_rate = value & 0x10;
                op.multiplier_x2 = OPL2_MULTIPLIER_X2[value & 0x0F];
                update_derived(chip, op);
                break;
            case 0x40:
                op.key_scale_level = value >> 6;
                op.total_level = value & 0x3F;
                update_attenuation(op);
                break;
            case 0x60:
                op.attack_rate = value >> 4;
                op.decay_rate = value & 0x0F;
                update_rates(op);
                break;
            case 0x80:
                op.sustain_level = value >> 4;
                op.release_rate = value & 0x0F;
                update_rates(op);
                break;
            default:
                op.waveform = value & 0x03;
                break;
        }
        return;
    }
    if (reg >= 0xA0 && reg != 0xBD) {
        int channel = reg & 0x0F;
        if (channel > 8) {
            constexpr int8_t ALIAS[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, -1, -1, 0, 1};
            if (!(chip.quirks & OPL2_QUIRK_CHANNEL_ADDRESS_ALIAS) || ALIAS[channel] < 0) {
                return;
            }
            channel = ALIAS[channel];
            reg = static_cast<uint8_t>((reg & 0xF0) | channel);
        }
        chip.registers[reg] = value;
        const int m = MODULATOR_SLOT[channel];
        pick_up_channel(chip, chip.slot[m + CARRIER_DISTANCE], channel);
        if (channel < 3 && (chip.quirks & OPL2_QUIRK_LATE_MODULATOR_PICKUP)) {
            chip.modulator_pickup |= static_cast<uint8_t>(1 << channel);
        } else {
            pick_up_channel(chip, chip.slot[m], channel);
        }
        return;
    }
    chip.registers[reg] = value;
    switch (reg) {
        case 0x01:
            chip.test = value;
            chip.waveform_select = value & TEST_WAVEFORM_SELECT;
            if (value & TEST_LFO_RESET) {
                chip.noise = NOISE_MASK;
            }
            break;
        case 0x02:
            chip.timer[0].preset = value;
            break;
        case 0x03:
            chip.timer[1].preset = value;
            break;
        case 0x04:
            if (value & 0x80) {
                chip.timer[0].flag = false;
                chip.timer[1].flag = false;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                Opl2Timer& timer = chip.timer[i];
                timer.masked = value & (0x40 >> i);
                if (timer.masked) {
                    timer.flag = false;
                }
                const bool start = value & (1 << i);
                if (start && !timer.running) {
                    timer.count = timer.preset;
                }
                timer.running = start;
            }
            break;
        case 0x08:
            chip.composite_sine = value & 0x80;
            chip.note_select = value & 0x40;
            for (Opl2Operator& op : chip.slot) {
                update_rate_offset(chip, op);
            }
            break;
        case 0xBD:
            chip.tremolo_deep = value & 0x80;
            chip.vibrato_deep = value & 0x40;
            chip.rhythm = value & 0x20;
            chip.rhythm_keys = value & 0x1F;
            for (Opl2Operator& op : chip.slot) {
                update_increment(chip, op);
            }
            break;
        default:
            break;
    }
}

uint8_t opl2_read_status(const Opl2& chip)
{
    const bool t1 = chip.timer[0].flag;
    const bool t2 = chip.timer[1].flag;
    return static_cast<uint8_t>((t1 || t2 ? 0x80 : 0) | (t1 ? 0x40 : 0) | (t2 ? 0x20 : 0) |
                                STATUS_UNDRIVEN_BITS);
}

int32_t opl2_step(Opl2& chip)
{
    latch_envelope_counter(chip);
    chip.tremolo_attenuation = static_cast<uint8_t>(chip.tremolo >> (chip.tremolo_deep ? 2 : 4));
    const Opl2Tables& t = opl2_tables();
    const SampleContext context{
        t,
        t.envelope_step[chip.envelope_odd_sample][chip.envelope_shift][chip.envelope_counter_low],
        chip.tremolo_attenuation,
        (chip.test & TEST_ENVELOPE_ZERO) ? 0u : ~0u,
        (chip.quirks & OPL2_QUIRK_ONES_COMPLEMENT) ? 0 : 1,
        (chip.test & TEST_PHASE_HOLD) != 0,
        chip.rhythm || chip.composite_key};
    const bool percussion = chip.rhythm;
    const PercussionPhases drums = percussion_phases(chip, percussion && step_noise(chip));

    // Modulators first, then carriers, each carrier modulated by its modulator's output of
    // this same sample. Neither pass depends on another channel, so the nine run side by side.
    int16_t out[18];
    for (int channel = 0; channel < 9; ++channel) {
        const int m = MODULATOR_SLOT[channel];
        const Opl2Operator& op = chip.slot[m];
        uint32_t theta = (op.phase >> 9) + feedback_phase(op);
        if (percussion && m == SLOT_HIHAT) {
            theta = drums.hihat;
        }
        out[m] = operator_output(context, op, theta & 0x3FF);
    }
    for (int channel = 0; channel < 9; ++channel) {
        const int m = MODULATOR_SLOT[channel];
        const int c = m + CARRIER_DISTANCE;
        const Opl2Operator& op = chip.slot[c];
        uint32_t theta = (op.phase >> 9) + (op.additive ? 0u : static_cast<uint32_t>(out[m]));
        if (percussion && c == SLOT_SNARE) {
            theta = drums.snare;
        } else if (percussion && c == SLOT_CYMBAL) {
            theta = drums.cymbal;
        }
        out[c] = operator_output(context, op, theta & 0x3FF);
    }

    const bool leave_out_muted = chip.quirks & OPL2_QUIRK_MUTED_LEFT_OUT;
    int32_t sum = 0;
    int32_t late = 0;
    int32_t part[18];
    for (int slot = 0; slot < 18; ++slot) {
        const Opl2Operator& op = chip.slot[slot];
        const bool heard = (IS_CARRIER[slot] || op.additive) && !(leave_out_muted && muted(op));
        part[slot] = out[slot] & -static_cast<int32_t>(heard);
    }
    if (percussion) {
        // The rhythm instruments are heard twice over: bass drum on channel 6, and the four
        // slots of channels 7 and 8 each on its own.
        for (int slot = 12; slot < 18; ++slot) {
            const bool drum = slot != 12 && slot != 15;
            const Opl2Operator& op = chip.slot[slot];
            const bool silent = leave_out_muted && muted(op);
            part[slot] = silent ? 0 : 2 * (drum ? out[slot] : part[slot]);
        }
    }
    for (int slot = 0; slot < 15; ++slot) {
        sum += part[slot];
    }
    late = part[15] + part[16] + part[17];  // carriers of channels 6-8
    if (chip.quirks & OPL2_QUIRK_LATE_CARRIERS_6_8) {
        sum += chip.late_carriers;
        chip.late_carriers = late;
    } else {
        sum += late;
    }

    for (int slot = 0; slot < 18; ++slot) {
        step_slot(chip, context, slot);
        Opl2Operator& op = chip.slot[slot];
        op.previous_output = op.output;
        op.output = out[slot];
    }
    for (int channel = 0; chip.modulator_pickup != 0; ++channel) {
        if (chip.modulator_pickup & (1 << channel)) {
            pick_up_channel(chip, chip.slot[MODULATOR_SLOT[channel]], channel);
            chip.modulator_pickup &= static_cast<uint8_t>(~(1 << channel));
        }
    }
    chip.envelope_odd_sample = !chip.envelope_odd_sample;
    step_counters(chip);
    ++chip.samples;
    return sum;
}

int16_t opl2_clamp(int32_t accumulator)
{
    if (accumulator > 32767) {
        return 32767;
    }
    if (accumulator < -32768) {
        return -32768;
    }
    return static_cast<int16_t>(accumulator);
}

// Exponent e is the smallest in 1..7 that leaves the value within 10 bits after dropping
// e - 1 low bits; the mantissa is offset binary (bit 9 set for positive values).
Opl2DacWord opl2_dac_word(int16_t value)
{
    const uint32_t magnitude = static_cast<uint32_t>(value >= 0 ? value : ~value);
    const int bits = 32 - __builtin_clz(magnitude | 1);
    const uint8_t exponent = static_cast<uint8_t>(bits <= 9 ? 1 : bits - 8);
    const int mantissa = (value >> (exponent - 1)) + 512;
    return {static_cast<uint16_t>(mantissa), exponent};
}

int16_t opl2_dac_value(Opl2DacWord word)
{
    return static_cast<int16_t>((word.mantissa - 512) * (1 << (word.exponent - 1)));
}

void opl2_generate(Opl2& chip, int16_t* samples, size_t n)
{
    const bool truncate = chip.quirks & OPL2_QUIRK_DAC_TRUNCATION;
    for (size_t i = 0; i < n; ++i) {
        const int16_t value = opl2_clamp(opl2_step(chip));
        samples[i] = truncate ? opl2_dac_value(opl2_dac_word(value)) : value;
    }
}
