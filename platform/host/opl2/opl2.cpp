#include "platform/host/opl2/opl2.h"

#include <cstring>

#include "platform/host/opl2/opl2_tables.h"

namespace {

#define ALWAYS_INLINE inline __attribute__((always_inline))

// Slot of each channel's modulator; its carrier is three slots later.
constexpr uint8_t MODULATOR_SLOT[9] = {0, 1, 2, 6, 7, 8, 12, 13, 14};
constexpr uint8_t CARRIER_DISTANCE = 3;

constexpr bool IS_CARRIER[18] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};

// Rhythm mode's instruments: bass drum on channel 6 (slots 12, 15); hi-hat, tom, snare,
// cymbal on slots 13, 14, 16, 17. BDh bits 4-0 key BD, SD, TOM, TC, HH.
constexpr uint8_t SLOT_HIHAT = 13;
constexpr uint8_t SLOT_TOM = 14;
constexpr uint8_t SLOT_SNARE = 16;
constexpr uint8_t SLOT_CYMBAL = 17;
constexpr uint8_t DRUM_KEY_BIT[18] = {0, 0, 0, 0,    0,    0,    0,    0,    0,
                                      0, 0, 0, 0x10, 0x01, 0x04, 0x10, 0x08, 0x02};
constexpr uint8_t BD_RHYTHM = 0x20;

// 01h test bits the core models.
constexpr uint8_t TEST_ENVELOPE_ZERO = 0x01;  // every operator at full volume
constexpr uint8_t TEST_PHASE_HOLD = 0x04;     // each phase reloaded with its increment
constexpr uint8_t TEST_WAVEFORM_SELECT = 0x20;
constexpr uint8_t TEST_LFO_RESET = 0x80;  // LFO counters held at 0, noise filled with ones

// Status bits 2-1 are not driven by the chip; AdLib-compatible boards read them as 1.
constexpr uint8_t STATUS_UNDRIVEN_BITS = 0x06;

constexpr uint16_t LEVEL_MAX = 511;
constexpr uint16_t LEVEL_MUTE = 0x1F8;  // top six bits set: muted outside attack
constexpr uint32_t PHASE_MASK = (1u << 19) - 1;
constexpr uint32_t NOISE_MASK = (1u << 23) - 1;
constexpr uint32_t NOISE_AT_SAMPLE_0 = 0x2EF78B;
constexpr uint32_t ENVELOPE_COUNTER_MASK = (1u << 18) - 1;
constexpr int SAMPLE_PHI = 72;

// Effective rates 60-63: instant at key-on, no steps after it.
constexpr uint8_t RATE_INSTANT = 60;

// ---- when a write reaches each slot ------------------------------------------------------
//
// A data strobe at ΦM n reaches slot s in sample ceil((n - M) / 72), M the slot's moment for
// that register (negative moments reach back into earlier samples). Measured on the chip: each
// slot takes an operator register 4 ΦM after the previous slot, slot 0 at ΦM 65 of the sample
// before last (M = 4s - 79); a channel takes A0h-C8h for both its operators at ΦM 4c + 65 of
// the previous sample (M = 4c - 7), the modulators of channels 0-2 a sample later, and the
// modulators of channels 0-5 read the feedback a sample later still than the connection; BDh
// is read by each slot as it runs (M = 4s - 3), by its feedback a slot earlier (4s - 7: the
// hi-hat's and the tom's feedback stop there) and by its output stage two slots on (4s + 5);
// every drum key reads rhythm mode when the bass drum's modulator runs (slot 12, M = 45), and
// the cymbal's phase latch a ΦM after the cymbal runs (M = 66), taking the write no sooner
// than 25 ΦM after its address strobe.
constexpr int OPERATOR_MOMENT_SLOT_0 = -79;
constexpr int CHANNEL_MOMENT_CHANNEL_0 = -7;
constexpr int BD_MOMENT_SLOT_0 = -3;
constexpr int FEEDBACK_RHYTHM_MOMENT_SLOT_0 = -7;
constexpr int RHYTHM_MOMENT_SLOT_0 = 5;
constexpr int DRUM_KEY_MOMENT = 45;
constexpr int CYMBAL_LATCH_MOMENT = 66;
constexpr int LATCH_AFTER_ADDRESS_PHI = 25;
constexpr int FIRST_DRUM_SLOT = 12;
constexpr int SLOT_PHI = 4;
// A write reaches its slot (or channel) 4 ΦM after the slot's moment; a strobe at or before
// that loses it.
constexpr int TAKE_AFTER_MOMENT = 4;
// The chip latches the data byte of a write it takes at once (BDh, 01h-08h) this many ΦM after
// the strobe, by ΦM mod 4; an earlier strobe puts its own byte in its place.
constexpr int DATA_LATCH_PHI[4] = {15, 14, 17, 16};
// The chip first samples the data byte this many ΦM after its strobe.
constexpr int DATA_SAMPLED_PHI = 12;
// A data strobe this soon after the address strobe (by the data's ΦM mod 4) is taken as an
// address write as well.
constexpr int ADDRESS_SETTLE_PHI[4] = {15, 16, 17, 14};
// The latest moment after its strobe at which any slot takes a write.
constexpr int LATEST_TAKE_PHI = 76;
// The latest moment of any slot: the cymbal's output stage, which lands a sample late. A
// strobe at ΦM n can reach back to sample ceil((n - LATEST_MOMENT) / 72).
constexpr int LATEST_MOMENT = 73;

int64_t div_ceil(int64_t a, int64_t b)
{
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// ---- derived values ---------------------------------------------------------------------

int vibrato_offset(const Opl2& chip, const Opl2Operator& op, uint16_t fnum)
{
    const int shift = (op.reg[OPL2_FIELD_BD] & 0x40) ? 7 : 8;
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

uint16_t fnum_of(const Opl2Operator& op)
{
    return static_cast<uint16_t>(op.reg[OPL2_FIELD_A0] | (op.reg[OPL2_FIELD_B0] & 0x03) << 8);
}

uint8_t block_of(const Opl2Operator& op)
{
    return (op.reg[OPL2_FIELD_B0] >> 2) & 0x07;
}

void update_increment(const Opl2& chip, Opl2Operator& op)
{
    const uint16_t fnum = fnum_of(op);
    uint32_t f = fnum;
    if (op.vibrato) {
        f = static_cast<uint32_t>(f + vibrato_offset(chip, op, fnum)) & 0x7FF;
    }
    const uint32_t shifted = (f << block_of(op)) >> 1;
    op.increment = (shifted * OPL2_MULTIPLIER_X2[op.reg[OPL2_FIELD_20] & 0x0F]) >> 1;
}

// Everything the slot derives from its registers.
void decode(const Opl2& chip, Opl2Operator& op, int slot)
{
    const uint8_t r20 = op.reg[OPL2_FIELD_20];
    const uint8_t r40 = op.reg[OPL2_FIELD_40];
    const uint8_t bd = op.reg[OPL2_FIELD_BD];
    const uint16_t fnum = fnum_of(op);
    const uint8_t block = block_of(op);
    op.tremolo = r20 & 0x80;
    op.vibrato = r20 & 0x40;
    const bool sustained = r20 & 0x20;
    const bool key_scale_rate = r20 & 0x10;
    op.waveform = op.reg[OPL2_FIELD_E0] & 0x03;
    op.additive = op.reg[OPL2_FIELD_C0] & 0x01;
    op.feedback = (op.reg[OPL2_FIELD_FB] >> 1) & 0x07;
    op.tremolo_shift = (bd & 0x80) ? 2 : 4;
    const bool drum_key = (op.reg[OPL2_FIELD_KEY_RHYTHM] & BD_RHYTHM) && (bd & DRUM_KEY_BIT[slot]);
    op.key = (op.reg[OPL2_FIELD_B0] & 0x20) || drum_key || op.reg[OPL2_FIELD_CSM];

    const int k = OPL2_KEY_SCALE_LEVEL[fnum >> 6] + 8 * block - 64;
    const int base = k > 0 ? k : 0;
    // KSL 1 = 3 dB/oct, 2 = 1.5 dB/oct, 3 = 6 dB/oct, in units of 0.1875 dB.
    constexpr uint8_t KSL_SHIFT[4] = {0, 1, 0, 2};
    const int ksl_field = r40 >> 6;
    const int ksl = ksl_field == 0 ? 0 : base << KSL_SHIFT[ksl_field];
    op.fixed_attenuation = static_cast<uint16_t>(ksl + 4 * (r40 & 0x3F));

    const int split_bit = (op.reg[OPL2_FIELD_08] & 0x40) ? 8 : 9;
    const int ks4 = 2 * block + ((fnum >> split_bit) & 1);
    const int offset = key_scale_rate ? ks4 : ks4 >> 2;
    const uint8_t r60 = op.reg[OPL2_FIELD_60];
    const uint8_t r80 = op.reg[OPL2_FIELD_80];
    const uint8_t release = r80 & 0x0F;
    const uint8_t rates[4] = {static_cast<uint8_t>(r60 >> 4), static_cast<uint8_t>(r60 & 0x0F),
                              sustained ? uint8_t{0} : release, release};
    for (int i = 0; i < 4; ++i) {
        const int effective = 4 * rates[i] + offset;
        op.rate[i] = static_cast<uint8_t>(rates[i] == 0 ? 0 : effective < 63 ? effective : 63);
    }
    op.sustain_level = r80 >> 4 == 15 ? 31 : r80 >> 4;
    update_increment(chip, op);
    op.attention = true;
}

// ---- the pickup queue -------------------------------------------------------------------

void apply_pickup(Opl2& chip, const Opl2Pickup& p)
{
    Opl2Operator& op = chip.slot[p.slot];
    op.reg[p.field] = p.value;
    decode(chip, op, p.slot);
}

// The queue is a ring kept in the order of the pickups' samples, and for one sample in the
// order they were made: a later write to the same register of the same slot is never taken
// before an earlier one.
Opl2Pickup& queued(Opl2& chip, uint32_t i)
{
    return chip.pickups[(chip.pickup_head + i) & (OPL2_PICKUP_QUEUE - 1)];
}

void take_first_pickup(Opl2& chip)
{
    apply_pickup(chip, queued(chip, 0));
    chip.pickup_head = (chip.pickup_head + 1) & (OPL2_PICKUP_QUEUE - 1);
    --chip.pickup_count;
    chip.next_pickup = chip.pickup_count ? queued(chip, 0).sample : UINT64_MAX;
}

void apply_due_pickups(Opl2& chip, uint64_t sample)
{
    while (chip.next_pickup <= sample) {
        take_first_pickup(chip);
    }
}

void queue_pickup(Opl2& chip, uint64_t sample, int slot, Opl2Field field, uint8_t value)
{
    if (sample < chip.samples) {
        sample = chip.samples;
    }
    if (chip.pickup_count == OPL2_PICKUP_QUEUE) {
        take_first_pickup(chip);  // far more writes in flight than the chip takes: it lands now
    }
    uint32_t at = chip.pickup_count++;
    for (; at > 0 && queued(chip, at - 1).sample > sample; --at) {
        queued(chip, at) = queued(chip, at - 1);
    }
    queued(chip, at) = {sample, static_cast<uint8_t>(slot), static_cast<uint8_t>(field), value};
    chip.next_pickup = queued(chip, 0).sample;
}

// ---- timers -------------------------------------------------------------------------------

// Timer 1 counts every 4 samples, timer 2 every 16: at the end of each sample before one whose
// number is a multiple of 4 (16), after every preset and 08h write in that sample. At an
// overflow it loads its preset again, and timer 1 in composite sine mode keys every operator
// on for the next sample. A 04h write acts 6 ΦM after its strobe, after the count of the
// sample it then falls in: starting a timer loads its preset with the same key-on as an
// overflow, for the sample after that one.
constexpr uint64_t COUNT_EVERY[2] = {4, 16};
constexpr int TIMER_CONTROL_DELAY_PHI = 6;

void composite_key_on(Opl2& chip, uint64_t sample)
{
    if (!chip.composite_sine) {
        return;
    }
    for (int s = 0; s < 18; ++s) {
        queue_pickup(chip, sample, s, OPL2_FIELD_CSM, 1);
        queue_pickup(chip, sample + 1, s, OPL2_FIELD_CSM, 0);
    }
}

// Makes the counts of the samples before to_sample: the count made at the start of sample k
// is timer 1's when k + 1 is a multiple of 4.
void run_timers(Opl2& chip, uint64_t to_sample)
{
    if (!chip.timer[0].running && !chip.timer[1].running) {
        chip.timer_sample = to_sample > chip.timer_sample ? to_sample : chip.timer_sample;
        return;
    }
    for (uint64_t k = chip.timer_sample; k < to_sample; ++k) {
        for (int i = 0; i < 2; ++i) {
            Opl2Timer& timer = chip.timer[i];
            if (!timer.running || (k + 1) % COUNT_EVERY[i] != 0 || ++timer.count != 0) {
                continue;
            }
            timer.count = timer.preset;
            if (!timer.masked) {
                timer.flag = true;
            }
            if (i == 0) {
                composite_key_on(chip, k + 1);
            }
        }
    }
    if (to_sample > chip.timer_sample) {
        chip.timer_sample = to_sample;
    }
}

// The sample a write at ΦM phi falls in, for the timers (0 before sample 0).
uint64_t sample_of(int64_t phi)
{
    return phi < 0 ? 0 : static_cast<uint64_t>(phi / SAMPLE_PHI);
}

// A timer write at ΦM phi comes before the count at the end of its sample.
void run_timers_before(Opl2& chip, int64_t phi)
{
    run_timers(chip, sample_of(phi));
}

// ---- writes -------------------------------------------------------------------------------

bool operator_slot(uint8_t reg, int& slot)
{
    const int offset = reg & 0x1F;
    if (offset >= 0x16 || (offset & 7) >= 6) {
        return false;
    }
    slot = (offset >> 3) * 6 + (offset & 7);
    return true;
}

Opl2Field operator_field(uint8_t reg)
{
    switch (reg & 0xE0) {
        case 0x20:
            return OPL2_FIELD_20;
        case 0x40:
            return OPL2_FIELD_40;
        case 0x60:
            return OPL2_FIELD_60;
        case 0x80:
            return OPL2_FIELD_80;
        default:
            return OPL2_FIELD_E0;
    }
}

// The sample in which a slot whose moment is `moment` first uses a write whose data strobe
// started at ΦM phi; `lost_from`: a strobe at or before the take moment loses it.
struct Reach {
    uint64_t sample;
    int64_t take;  // ΦM by which the slot (or channel) has taken it
};

Reach reach(const Opl2& chip, int64_t phi, int moment)
{
    if (!(chip.quirks & OPL2_QUIRK_SLOT_WRITE_TIMING)) {
        const int64_t k = div_ceil(phi, SAMPLE_PHI);
        return {static_cast<uint64_t>(k < 0 ? 0 : k), phi};
    }
    const int64_t k = div_ceil(phi - moment, SAMPLE_PHI);
    return {static_cast<uint64_t>(k < 0 ? 0 : k), k * SAMPLE_PHI + moment + TAKE_AFTER_MOMENT};
}

void queue_if_taken(Opl2& chip, const Reach& r, int64_t overtaken, int slot, Opl2Field field,
                    uint8_t value)
{
    if (overtaken > r.take) {
        queue_pickup(chip, r.sample, slot, field, value);
    } else {
        ++chip.lost_writes;
    }
}

// A write to a register the chip takes at once: 01h-08h and BDh.
void write_global(Opl2& chip, int64_t phi, uint8_t reg, uint8_t value)
{
    switch (reg) {
        case 0x01:
            chip.test = value;
            chip.waveform_select = value & TEST_WAVEFORM_SELECT;
            if (value & TEST_LFO_RESET) {
                chip.noise = NOISE_MASK;
            }
            break;
        case 0x02:
        case 0x03:
            run_timers_before(chip, phi);
            chip.timer[reg - 0x02].preset = value;
            break;
        case 0x04:
            phi += TIMER_CONTROL_DELAY_PHI;
            run_timers(chip, sample_of(phi) + 1);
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
                    if (i == 0) {
                        composite_key_on(chip, sample_of(phi) + 1);
                    }
                }
                timer.running = start;
            }
            break;
        case 0x08:
            run_timers_before(chip, phi);
            chip.composite_sine = value & 0x80;
            for (int s = 0; s < 18; ++s) {
                const Reach r = reach(chip, phi, BD_MOMENT_SLOT_0 + SLOT_PHI * s);
                queue_pickup(chip, r.sample, s, OPL2_FIELD_08, value);
            }
            break;
        case 0xBD: {
            for (int s = 0; s < 18; ++s) {
                const Reach r = reach(chip, phi, BD_MOMENT_SLOT_0 + SLOT_PHI * s);
                queue_pickup(chip, r.sample, s, OPL2_FIELD_BD, value);
            }
            // Rhythm mode and the drum keys matter to the slots of channels 6-8 only.
            const Reach keys = reach(chip, phi, DRUM_KEY_MOMENT);
            for (int s = FIRST_DRUM_SLOT; s < 18; ++s) {
                queue_pickup(chip, keys.sample, s, OPL2_FIELD_KEY_RHYTHM, value);
                const Reach out = reach(chip, phi, RHYTHM_MOMENT_SLOT_0 + SLOT_PHI * s);
                queue_pickup(chip, out.sample, s, OPL2_FIELD_RHYTHM, value);
            }
            constexpr uint8_t FEEDBACK_DRUMS[] = {SLOT_HIHAT, SLOT_TOM};
            for (int s : FEEDBACK_DRUMS) {
                const Reach r = reach(chip, phi, FEEDBACK_RHYTHM_MOMENT_SLOT_0 + SLOT_PHI * s);
                queue_pickup(chip, r.sample, s, OPL2_FIELD_FEEDBACK_RHYTHM, value);
            }
            // With the machine's 24.5 ΦM from address to data, a write at ΦM 66 reaches the
            // latch in its own sample when its address strobe came 25 ΦM before, not 24.
            int64_t latch_phi = phi;
            if (chip.quirks & OPL2_QUIRK_SLOT_WRITE_TIMING) {
                const int64_t after_address = chip.address_phi + LATCH_AFTER_ADDRESS_PHI;
                latch_phi = after_address > phi ? after_address : phi;
            }
            const Reach latch = reach(chip, latch_phi, CYMBAL_LATCH_MOMENT);
            queue_pickup(chip, latch.sample, SLOT_CYMBAL, OPL2_FIELD_LATCH, value);
            break;
        }
        default:
            break;
    }
}

// Register map (write only):
//   01h       --x----- waveform select enable; x-xxx-x- test bits (7: LFO reset,
//                       3: fast LFO, 2: phase hold, 1: fast timers, 0: envelopes at 0)
//   02h       xxxxxxxx timer 1 preset, counts every 4 samples (80 us)
//   03h       xxxxxxxx timer 2 preset, counts every 16 samples (320 us)
//   04h       x------- clear both flags, the rest of the write ignored
//             -xx----- mask timer 1, timer 2
//             ------xx start timer 2, timer 1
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
//
// Takes the write at phi; a strobe at `overtaken` loses it for every slot that has not taken
// it by then.
void take_write(Opl2& chip, int64_t phi, uint8_t reg, uint8_t value, int64_t overtaken)
{
    if ((reg >= 0x20 && reg < 0xA0) || reg >= 0xE0) {
        int slot;
        if (!operator_slot(reg, slot) || (reg >= 0xE0 && !chip.waveform_select)) {
            return;  // no operator; or a waveform write ignored, the stored waveform kept
        }
        chip.registers[reg] = value;
        const Reach r = reach(chip, phi, OPERATOR_MOMENT_SLOT_0 + SLOT_PHI * slot);
        queue_if_taken(chip, r, overtaken, slot, operator_field(reg), value);
        return;
    }
    if (reg >= 0xA0 && reg <= 0xC8 && reg != 0xBD) {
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
        const int modulator = MODULATOR_SLOT[channel];
        const int carrier = modulator + CARRIER_DISTANCE;
        const int moment = CHANNEL_MOMENT_CHANNEL_0 + SLOT_PHI * channel;
        const Reach r = reach(chip, phi, moment);
        if (overtaken <= r.take) {
            ++chip.lost_writes;  // the channel takes it for both operators at one moment
            return;
        }
        const Reach late = reach(chip, phi, moment - SAMPLE_PHI);
        const Opl2Field field = reg < 0xB0   ? OPL2_FIELD_A0
                                : reg < 0xC0 ? OPL2_FIELD_B0
                                             : OPL2_FIELD_C0;
        queue_pickup(chip, r.sample, carrier, field, value);
        queue_pickup(chip, channel < 3 ? late.sample : r.sample, modulator, field, value);
        if (field == OPL2_FIELD_C0) {
            queue_pickup(chip, channel < 6 ? late.sample : r.sample, modulator, OPL2_FIELD_FB,
                         value);
        }
        return;
    }
    chip.registers[reg] = value;
    write_global(chip, phi, reg, value);
}

bool taken_at_once(uint8_t reg)
{
    return reg < 0x20 || reg == 0xBD;
}

// The pending write meets the next strobe, at phi with byte `byte`, or none (phi INT64_MAX).
void settle_pending(Opl2& chip, int64_t phi, uint8_t byte)
{
    if (!chip.pending.active) {
        return;
    }
    chip.pending.active = false;
    const Opl2PendingWrite w = chip.pending;
    const bool timed = chip.quirks & OPL2_QUIRK_SLOT_WRITE_TIMING;
    if (timed && phi < w.phi + DATA_LATCH_PHI[w.phi & 3]) {
        // The next strobe's byte replaced the data before the chip latched it. A slot takes
        // it at its moment for the first strobe; a register taken at once, from the second
        // strobe on when that came after the chip had first sampled the data.
        const bool late = taken_at_once(w.reg) && phi >= w.phi + DATA_SAMPLED_PHI;
        ++chip.lost_writes;
        take_write(chip, late ? phi : w.phi, w.reg, byte, phi);
        return;
    }
    take_write(chip, w.phi, w.reg, w.value, timed ? phi : INT64_MAX);
}

}  // namespace

// ---- reset and ports ------------------------------------------------------------------------

void opl2_reset(Opl2& chip, uint32_t quirks)
{
    std::memset(&chip, 0, sizeof chip);
    chip.quirks = quirks;
    chip.noise = NOISE_AT_SAMPLE_0;
    chip.next_pickup = UINT64_MAX;
    chip.address_phi = INT64_MIN / 2;
    chip.settled_phi = INT64_MIN / 2;
    for (int s = 0; s < 18; ++s) {
        Opl2Operator& op = chip.slot[s];
        op.envelope = Opl2Envelope::Release;
        op.level = LEVEL_MAX;
        decode(chip, op, s);
    }
}

void opl2_write_address_at(Opl2& chip, int64_t phi, uint8_t address)
{
    settle_pending(chip, phi, address);
    chip.address = address;
    chip.address_phi = phi;
}

void opl2_write_data_at(Opl2& chip, int64_t phi, uint8_t value)
{
    settle_pending(chip, phi, value);
    if ((chip.quirks & OPL2_QUIRK_SLOT_WRITE_TIMING) &&
        phi - chip.address_phi < ADDRESS_SETTLE_PHI[phi & 3]) {
        chip.address = value;  // the address had not settled: the data byte is taken for it
        ++chip.lost_writes;
    }
    chip.pending = {true, phi, chip.address, value};
}

uint64_t opl2_settle(Opl2& chip, int64_t phi)
{
    if (phi > chip.settled_phi) {
        chip.settled_phi = phi;
    }
    const Opl2PendingWrite& w = chip.pending;
    if (w.active && (w.phi + LATEST_TAKE_PHI < phi ||
                     (taken_at_once(w.reg) && w.phi + DATA_LATCH_PHI[w.phi & 3] <= phi))) {
        settle_pending(chip, INT64_MAX, 0);  // no strobe came while it could change the write
    }
    // Sample k is final once no strobe still to come can reach it.
    const int64_t first_open = w.active ? w.phi : phi;
    const int64_t ready = div_ceil(first_open - LATEST_MOMENT, SAMPLE_PHI);
    return static_cast<uint64_t>(ready < 0 ? 0 : ready);
}

void opl2_write(Opl2& chip, uint8_t reg, uint8_t value)
{
    settle_pending(chip, INT64_MAX, 0);
    const uint32_t quirks = chip.quirks;
    chip.quirks &= ~OPL2_QUIRK_SLOT_WRITE_TIMING;
    const int64_t phi = static_cast<int64_t>(chip.samples) * SAMPLE_PHI;
    take_write(chip, phi, reg, value, INT64_MAX);
    chip.quirks = quirks;
}

uint8_t opl2_read_status(Opl2& chip, int64_t phi)
{
    run_timers(chip, sample_of(phi) + 1);
    const bool t1 = chip.timer[0].flag;
    const bool t2 = chip.timer[1].flag;
    return static_cast<uint8_t>((t1 || t2 ? 0x80 : 0) | (t1 ? 0x40 : 0) | (t2 ? 0x20 : 0) |
                                STATUS_UNDRIVEN_BITS);
}

// ---- the sample -------------------------------------------------------------------------------

namespace {

// The LFSR (x^23 + x^9 + 1) steps 18 times a sample, once a slot: bit 22 XOR bit 8 shifted in.
// Nine steps at once: new bit p (0-8) is old bit p + 14 XOR old bit p.
uint32_t noise_after(uint32_t lfsr, uint64_t samples)
{
    for (uint64_t i = 0; i < 2 * samples; ++i) {
        lfsr = ((lfsr << 9) | (((lfsr >> 14) ^ lfsr) & 0x1FF)) & NOISE_MASK;
    }
    return lfsr;
}

// The noise register at the start of sample k.
uint32_t noise_at(Opl2& chip, uint64_t k)
{
    if (k > chip.noise_sample) {
        chip.noise = noise_after(chip.noise, k - chip.noise_sample);
        chip.noise_sample = k;
    }
    return chip.noise;
}

uint8_t tremolo_of(uint64_t k)
{
    if (k == 0) {
        return 0;
    }
    const int p = static_cast<int>(((k - 1) >> 6) % 210);
    return static_cast<uint8_t>(p <= 105 ? p : 210 - p);
}

// The LFO as sample k uses it: the tremolo steps every 64 samples, the vibrato every 1024.
void start_lfo(Opl2& chip, uint64_t k)
{
    if (((k - 1) & 63) == 0) {
        chip.tremolo = tremolo_of(k);
    }
    if ((k & 1023) == 0) {
        chip.vibrato_position = static_cast<uint8_t>((k >> 10) & 7);
        for (Opl2Operator& op : chip.slot) {
            if (op.vibrato) {
                update_increment(chip, op);
            }
        }
    }
}

// In every even sample the envelope timer is latched and counts on.
void latch_envelope_timer(Opl2& chip, uint64_t k)
{
    if ((k & 1) == 0) {
        const uint32_t counter = chip.envelope_counter;
        chip.envelope_shift =
            (counter & 0x1FFF) == 0 ? 0 : static_cast<uint8_t>(1 + __builtin_ctz(counter));
        chip.envelope_counter_low = counter & 3;
        uint32_t next = counter + 1;
        if (chip.envelope_carry) {
            ++next;
        }
        chip.envelope_carry =
            (chip.quirks & OPL2_QUIRK_ENVELOPE_TIMER_CARRY) && next > ENVELOPE_COUNTER_MASK;
        chip.envelope_counter = next & ENVELOPE_COUNTER_MASK;
    }
}

// The global counters as sample k uses them.
void start_sample(Opl2& chip, uint64_t k)
{
    start_lfo(chip, k);
    latch_envelope_timer(chip, k);
}

// What every slot of one sample shares.
struct SampleContext {
    const Opl2Tables& tables;
    const uint8_t* steps;  // this sample's envelope steps by effective rate
    uint32_t tremolo;
    uint32_t attenuation_mask;  // 0 under test bit 0 (envelopes at 0), else all ones
    int symmetric;              // 1 when the negative half is -v instead of -v - 1
    bool phase_hold;
};

// The operator's 13-bit output at 10-bit phase theta: log-sine of the phase plus the
// attenuation, back to linear through the exponent ROM. Negative halves are the one's
// complement (-v - 1) on the chip.
ALWAYS_INLINE int16_t operator_output(const SampleContext& s, const Opl2Operator& op,
                                      uint32_t theta)
{
    uint32_t attenuation =
        op.level + op.fixed_attenuation + ((s.tremolo >> op.tremolo_shift) & -uint32_t{op.tremolo});
    attenuation = (attenuation < LEVEL_MAX ? attenuation : LEVEL_MAX) & s.attenuation_mask;
    const uint32_t wave = s.tables.wave[op.waveform][theta & 0x3FF];
    const int magnitude = s.tables.linear[(wave & 0x0FFF) + (attenuation << 3)];
    const int negate = -static_cast<int>(wave >> 15);  // 0 or all ones
    return static_cast<int16_t>((magnitude ^ negate) + (s.symmetric & negate));
}

ALWAYS_INLINE void level_step(Opl2Operator& op, int step)
{
    op.level = static_cast<uint16_t>(op.level + ((1 << step) >> 1));  // 0, 1, 2, 4
}

// One sample of the envelope in its state: attack, decay, sustain or release.
ALWAYS_INLINE void envelope_step(const SampleContext& s, Opl2Operator& op)
{
    if (op.envelope != Opl2Envelope::Attack && op.level >= LEVEL_MUTE) {
        op.level = LEVEL_MAX;
        return;
    }
    const uint8_t rate = op.rate[static_cast<int>(op.envelope)];
    switch (op.envelope) {
        case Opl2Envelope::Attack: {
            if (op.level == 0) {
                op.envelope = Opl2Envelope::Decay;
                return;
            }
            // At rate_hi 15 the attack only happens at key-on: an attack in progress whose
            // rate becomes 60-63 stops where it is.
            if (rate >= RATE_INSTANT) {
                return;
            }
            // S, M, L move the level by ~L/8, ~L/4, ~L/2 (rounded down), so never by nothing.
            const int step = s.steps[rate];
            if (step != 0) {
                const int inverted = -static_cast<int>(op.level) - 1;
                op.level = static_cast<uint16_t>(op.level + (inverted >> (4 - step)));
            }
            return;
        }
        case Opl2Envelope::Decay:
            if ((op.level >> 4) == op.sustain_level) {
                op.envelope = Opl2Envelope::Sustain;
                return;
            }
            break;
        case Opl2Envelope::Sustain:
        case Opl2Envelope::Release:
            break;
    }
    level_step(op, s.steps[rate]);
}

// The envelope of one slot moved on past this sample; true when a key-on restarts the phase.
ALWAYS_INLINE bool advance_envelope(const SampleContext& s, Opl2Operator& op)
{
    if (op.key && op.envelope == Opl2Envelope::Release) {
        // The key-on sample: no step; attack from the next sample, at once to 0 at rate 60-63.
        op.envelope = Opl2Envelope::Attack;
        if (op.rate[0] >= RATE_INSTANT) {
            op.level = 0;
        }
        return true;
    }
    if (!op.key && op.envelope != Opl2Envelope::Release) {
        // The key-off sample: the step of the state it was in (none in attack), then release.
        if (op.envelope != Opl2Envelope::Attack) {
            envelope_step(s, op);
        }
        op.envelope = Opl2Envelope::Release;
        return false;
    }
    envelope_step(s, op);
    return false;
}

// The envelope and phase of one slot, moved on past this sample.
ALWAYS_INLINE void advance_slot(const SampleContext& s, Opl2Operator& op)
{
    const bool restart = advance_envelope(s, op);
    const uint32_t from = restart || s.phase_hold ? 0 : op.phase;
    op.phase = (from + op.increment) & PHASE_MASK;
}

ALWAYS_INLINE bool in_mix(bool leave_out_muted, const Opl2Operator& op)
{
    const bool key_on_sample = op.key && op.envelope == Opl2Envelope::Release;
    return !leave_out_muted || op.envelope == Opl2Envelope::Attack || op.level < LEVEL_MUTE ||
           key_on_sample;
}

ALWAYS_INLINE uint32_t feedback_phase(const Opl2Operator& op)
{
    if (op.feedback == 0) {
        return 0;
    }
    return static_cast<uint32_t>((op.output + op.previous_output) >> (9 - op.feedback));
}

// The hi-hat and the tom have no feedback in rhythm mode, from the moment their feedback reads
// it, a slot before their phase does: until then it is added, to the hi-hat's drum phase too.
uint32_t modulator_feedback(int slot, const Opl2Operator& op)
{
    const bool drum = slot == SLOT_HIHAT || slot == SLOT_TOM;
    return drum && (op.reg[OPL2_FIELD_FEEDBACK_RHYTHM] & BD_RHYTHM) ? 0u : feedback_phase(op);
}

// The bit the hi-hat's and the cymbal's 10-bit phases make together.
uint32_t ring_bit(uint32_t hh, uint32_t tc)
{
    return (((hh >> 2) ^ (hh >> 7)) | ((hh >> 3) ^ (tc >> 5)) | ((tc >> 3) ^ (tc >> 5))) & 1;
}

bool rhythm_out(const Opl2Operator& op)
{
    return op.reg[OPL2_FIELD_RHYTHM] & BD_RHYTHM;
}

bool rhythm_phase(const Opl2Operator& op)
{
    return op.reg[OPL2_FIELD_BD] & BD_RHYTHM;
}

// The hi-hat and the tom are heard in rhythm mode instead of modulating: their outputs neither
// reach their carriers nor enter their own feedback.
bool drum_modulator_heard(int slot, const Opl2Operator& op)
{
    return (slot == SLOT_HIHAT || slot == SLOT_TOM) && rhythm_out(op);
}

// ---- the block path ----------------------------------------------------------------------------
//
// The samples up to the next vibrato step, three channels at a time: each channel's two slots
// stay in registers while nothing reaches them. A pickup for a slot ends the stretch of its
// three channels only, and a tremolo step only moves the levels on. The same operations as
// opl2_step, in another order; rhythm mode and the test bits take opl2_step.

constexpr size_t BLOCK_MAX = 256;
constexpr uint64_t TREMOLO_PERIOD = 64;
constexpr int GROUP_SLOTS = 6;  // channels 3g to 3g + 2 are slots 6g to 6g + 5

bool block_path_fits(const Opl2& chip)
{
    if (chip.test & (TEST_ENVELOPE_ZERO | TEST_PHASE_HOLD)) {
        return false;
    }
    for (int s = 12; s < 18; ++s) {
        const uint8_t* reg = chip.slot[s].reg;
        if ((reg[OPL2_FIELD_BD] | reg[OPL2_FIELD_RHYTHM] | reg[OPL2_FIELD_KEY_RHYTHM] |
             reg[OPL2_FIELD_LATCH] | reg[OPL2_FIELD_FEEDBACK_RHYTHM]) &
            BD_RHYTHM) {
            return false;
        }
    }
    return true;
}

// Timer 1 keys every operator in composite sine mode: each of its key-ons is a pickup, which
// the timers make only as they run.
bool composite_keys(const Opl2& chip)
{
    return chip.composite_sine && chip.timer[0].running;
}

// The samples from chip.samples up to the next vibrato step, at most n; with timer 1 keying
// the operators, up to the next pickup.
size_t block_length(Opl2& chip, size_t n)
{
    const uint64_t k = chip.samples;
    uint64_t end = k + (n < BLOCK_MAX ? n : BLOCK_MAX);
    const uint64_t vibrato_step = (k | 1023) + 1;
    end = end < vibrato_step ? end : vibrato_step;
    if (chip.timer_sample <= k) {
        run_timers(chip, k + 1);
    }
    if (chip.next_pickup <= k) {
        apply_due_pickups(chip, k);
    }
    if (!composite_keys(chip)) {
        run_timers(chip, end);
        return static_cast<size_t>(end - k);
    }
    end = end < chip.next_pickup ? end : chip.next_pickup;
    while (chip.timer_sample < end) {
        run_timers(chip, chip.timer_sample + 1);
        end = end < chip.next_pickup ? end : chip.next_pickup;
    }
    return static_cast<size_t>(end - k);
}

// A pickup that every slot or rhythm mode hangs on (BDh, 08h) ends the block of every channel.
bool ends_every_block(const Opl2Pickup& p)
{
    switch (p.field) {
        case OPL2_FIELD_BD:
        case OPL2_FIELD_RHYTHM:
        case OPL2_FIELD_08:
        case OPL2_FIELD_KEY_RHYTHM:
        case OPL2_FIELD_LATCH:
        case OPL2_FIELD_FEEDBACK_RHYTHM:
            return true;
        default:
            return false;
    }
}

struct BlockContext {
    SampleContext sample;  // what every sample shares; steps and tremolo set per sample
    const uint8_t* const* steps;
    bool leave_out_muted;
    uint64_t first;       // the block's first sample
    size_t tremolo_step;  // the first sample of the block (counted from `first`) with a new tremolo
    uint8_t tremolo[BLOCK_MAX / TREMOLO_PERIOD + 2];  // before it, then from each step on

    uint32_t tremolo_at(size_t i) const
    {
        return tremolo[i < tremolo_step ? 0 : 1 + (i - tremolo_step) / TREMOLO_PERIOD];
    }

    // The first tremolo step after sample i.
    size_t next_tremolo_step(size_t i) const
    {
        return i < tremolo_step
                   ? tremolo_step
                   : tremolo_step + ((i - tremolo_step) / TREMOLO_PERIOD + 1) * TREMOLO_PERIOD;
    }
};

// One slot through a block. Its envelope is looked at only where something can happen: in the
// first sample (a key-on or key-off is taken there), where its rate steps, and in the sample
// after its level or state changed (the transitions and the mute take effect then). Between
// those the slot's registers and envelope stay where they are, in the chip.
// The 19-bit phase is kept in the top bits of a 32-bit word, so that it wraps by itself.
constexpr int PHASE_TOP = 13;

template <bool SYMMETRIC>
struct Voice {
    Opl2Operator& op;
    const Opl2WavePoint* wave;
    const uint16_t* linear;  // the linear table from the envelope's attenuation on
    uint32_t phase;          // op.phase << PHASE_TOP
    uint32_t increment;
    uint32_t base;  // fixed attenuation and tremolo
    uint8_t watch;  // the rate whose steps the envelope waits for; OPL2_RATE_ALWAYS: none
    bool mixed;     // not left out of the mix as muted
    size_t event;   // the next sample of the block in which the envelope is to be looked at

    ALWAYS_INLINE Voice(Opl2Operator& slot, const SampleContext& s, bool leave_out_muted)
        : op(slot),
          wave(s.tables.wave_points[slot.waveform]),
          phase(slot.phase << PHASE_TOP),
          increment(slot.increment << PHASE_TOP),
          base(base_of(slot, s))
    {
        settle(s, leave_out_muted, slot.attention);
    }

    static ALWAYS_INLINE uint32_t base_of(const Opl2Operator& slot, const SampleContext& s)
    {
        return slot.fixed_attenuation +
               ((s.tremolo >> slot.tremolo_shift) & -uint32_t{slot.tremolo});
    }

    ALWAYS_INLINE void attenuate(const SampleContext& s)
    {
        const uint32_t a = op.level + base;
        linear = s.tables.linear + ((a < LEVEL_MAX ? a : LEVEL_MAX) << 3);
    }

    ALWAYS_INLINE void settle(const SampleContext& s, bool leave_out_muted, bool attention)
    {
        attenuate(s);
        watch = attention ? OPL2_RATE_ALWAYS : op.rate[static_cast<int>(op.envelope)];
        mixed = in_mix(leave_out_muted, op);
    }

    // A tremolo step.
    void retremolo(const SampleContext& s)
    {
        base = base_of(op, s);
        attenuate(s);
    }

    // The first sample from i on, before `to`, in which the envelope is to be looked at.
    ALWAYS_INLINE void find_event(const BlockContext& b, size_t i, size_t to)
    {
        if (watch == 0) {
            i = to;  // rate 0 never steps
        } else if (watch != OPL2_RATE_ALWAYS) {
            while (i < to && !b.steps[i][watch]) {
                ++i;
            }
        }
        event = i;
    }

    ALWAYS_INLINE uint32_t theta() const { return phase >> (PHASE_TOP + 9); }

    // Negative halves are the one's complement of the positive ones unless SYMMETRIC.
    ALWAYS_INLINE int16_t output(uint32_t theta) const
    {
        const Opl2WavePoint& point = wave[theta & 0x3FF];
        const int magnitude = linear[point.attenuation];
        const int negate = point.negate;
        return static_cast<int16_t>(SYMMETRIC ? (magnitude ^ negate) - negate : magnitude ^ negate);
    }

    ALWAYS_INLINE void advance(const SampleContext& s, bool leave_out_muted)
    {
        bool restart = false;
        if (s.steps[watch]) {
            const uint16_t level = op.level;
            const Opl2Envelope envelope = op.envelope;
            restart = advance_envelope(s, op);
            settle(s, leave_out_muted, op.level != level || op.envelope != envelope);
        }
        phase = (restart ? 0 : phase) + increment;
    }

    ALWAYS_INLINE void store() const
    {
        op.phase = phase >> PHASE_TOP;
        op.attention = watch == OPL2_RATE_ALWAYS;
    }
};

// One channel through a block.
template <bool SYMMETRIC>
struct ChannelVoices {
    Voice<SYMMETRIC> mod;
    Voice<SYMMETRIC> car;
    bool fm;
    int fm_mask;  // all ones when the modulator's output goes into the carrier's phase
    int feedback_shift;
    int feedback_mask;
    int previous;
    int last;

    ALWAYS_INLINE ChannelVoices(Opl2Operator& m, Opl2Operator& c, const SampleContext& s,
                                bool leave_out_muted)
        : mod(m, s, leave_out_muted),
          car(c, s, leave_out_muted),
          fm(!m.additive),
          fm_mask(m.additive ? 0 : -1),
          feedback_shift(m.feedback ? 9 - m.feedback : 31),
          feedback_mask(m.feedback ? -1 : 0),
          previous(m.previous_output),
          last(m.output)
    {
    }

    // The modulator's output, its phase moved by the average of its last two outputs.
    ALWAYS_INLINE int16_t modulator_output() const
    {
        const uint32_t feedback =
            static_cast<uint32_t>(((last + previous) >> feedback_shift) & feedback_mask);
        return mod.output(mod.theta() + feedback);
    }

    // Heard in additive connection.
    ALWAYS_INLINE bool heard() const { return !fm && mod.mixed; }

    // One sample of the modulator: its output (heard in additive connection) into sum, and
    // into out what it adds to the carrier's phase.
    ALWAYS_INLINE void modulate(const SampleContext& s, bool leave_out_muted, int32_t& sum,
                                int16_t& out)
    {
        const int16_t output = modulator_output();
        out = static_cast<int16_t>(output & fm_mask);
        if (heard()) {
            sum += output;
        }
        mod.advance(s, leave_out_muted);
        previous = last;
        last = output;
    }

    // The same in a sample in which its envelope is not looked at; HEARD: some modulator of
    // the block may be heard.
    template <bool HEARD>
    ALWAYS_INLINE void modulate_quietly(int32_t& sum, int16_t& out)
    {
        const int16_t output = modulator_output();
        out = static_cast<int16_t>(output & fm_mask);
        if (HEARD && heard()) {
            sum += output;
        }
        mod.phase += mod.increment;
        previous = last;
        last = output;
    }

    // One sample of the channel in which neither envelope is looked at.
    template <bool HEARD>
    ALWAYS_INLINE void play_quietly(int32_t& sum, int32_t& carriers)
    {
        int16_t modulation;
        modulate_quietly<HEARD>(sum, modulation);
        carry_quietly(modulation, carriers);
    }

    // One sample of the carrier in which its envelope is not looked at.
    ALWAYS_INLINE void carry_quietly(int16_t modulation, int32_t& sum)
    {
        if (car.mixed) {
            sum += car.output(car.theta() + static_cast<uint32_t>(modulation));
        }
        car.phase += car.increment;
    }

    // One sample of the carrier, modulated as the modulator's sample says, into sum.
    ALWAYS_INLINE void carry(const SampleContext& s, bool leave_out_muted, int16_t modulation,
                             int32_t& sum)
    {
        if (car.mixed) {
            sum += car.output(car.theta() + static_cast<uint32_t>(modulation));
        }
        car.advance(s, leave_out_muted);
    }

    ALWAYS_INLINE void store() const
    {
        mod.op.previous_output = static_cast<int16_t>(previous);
        mod.op.output = static_cast<int16_t>(last);
        mod.store();
        car.store();
    }
};

// Up to three channels side by side over samples from to to of the block: the modulators,
// whose samples hang on each other through their feedback, the three chains at once, and
// beside them the carriers, which nothing links from sample to sample. Sample i's parts are
// summed in registers and added to sums[i], the carriers' to carrier_sums[i]. The samples run
// quietly, no envelope looked at, up to the next in which one is to be or the tremolo steps.
template <int N, bool SYMMETRIC>
void render_channels(const BlockContext& b, Opl2& chip, const int* channels, int32_t* sums,
                     int32_t* carrier_sums, size_t from, size_t to)
{
    SampleContext s = b.sample;
    s.tremolo = b.tremolo_at(from);
    const bool leave_out = b.leave_out_muted;
    auto voices = [&](int i) __attribute__((always_inline))
    {
        const int channel = channels[i < N ? i : 0];
        const int m = MODULATOR_SLOT[channel];
        return ChannelVoices<SYMMETRIC>(chip.slot[m], chip.slot[m + CARRIER_DISTANCE], s,
                                        leave_out);
    };
    ChannelVoices<SYMMETRIC> a = voices(0);
    ChannelVoices<SYMMETRIC> c = voices(1);
    ChannelVoices<SYMMETRIC> d = voices(2);
    auto each = [&](auto&& f) __attribute__((always_inline))
    {
        f(a, 0);
        if constexpr (N > 1) {
            f(c, 1);
        }
        if constexpr (N > 2) {
            f(d, 2);
        }
    };

    bool heard = false;
    each([&](auto& v, int) {
        v.mod.find_event(b, from, to);
        v.car.find_event(b, from, to);
        heard |= v.heard();
    });
    size_t tremolo_step = b.next_tremolo_step(from);
    for (size_t i = from; i < to;) {
        size_t quiet = tremolo_step < to ? tremolo_step : to;
        each([&](auto& v, int) {
            quiet = v.mod.event < quiet ? v.mod.event : quiet;
            quiet = v.car.event < quiet ? v.car.event : quiet;
        });
        if (heard) {
            for (; i < quiet; ++i) {
                int32_t sum = 0;
                int32_t carriers = 0;
                each([&](auto& v, int) { v.template play_quietly<true>(sum, carriers); });
                sums[i] += sum;
                carrier_sums[i] += carriers;
            }
        } else {
            for (; i < quiet; ++i) {
                int32_t sum = 0;
                int32_t carriers = 0;
                each([&](auto& v, int) { v.template play_quietly<false>(sum, carriers); });
                carrier_sums[i] += carriers;
            }
        }
        if (i == tremolo_step) {
            s.tremolo = b.tremolo_at(i);
            each([&](auto& v, int) {
                v.mod.retremolo(s);
                v.car.retremolo(s);
            });
            tremolo_step += TREMOLO_PERIOD;
            continue;
        }
        if (i == to) {
            break;
        }
        s.steps = b.steps[i];
        int32_t sum = 0;
        int32_t carriers = 0;
        each([&](auto& v, int) {
            int16_t modulation;
            v.modulate(s, leave_out, sum, modulation);
            v.carry(s, leave_out, modulation, carriers);
        });
        sums[i] += sum;
        carrier_sums[i] += carriers;
        heard = false;
        each([&](auto& v, int) {
            if (v.mod.event == i) {
                v.mod.find_event(b, i + 1, to);
            }
            if (v.car.event == i) {
                v.car.find_event(b, i + 1, to);
            }
            heard |= v.heard();
        });
        ++i;
    }
    each([&](auto& v, int) { v.store(); });
}

template <bool SYMMETRIC>
void render_active(const BlockContext& b, Opl2& chip, const int* active, int count, int32_t* sums,
                   int32_t* carrier_sums, size_t from, size_t to)
{
    if (count == 3) {
        render_channels<3, SYMMETRIC>(b, chip, active, sums, carrier_sums, from, to);
    } else if (count == 2) {
        render_channels<2, SYMMETRIC>(b, chip, active, sums, carrier_sums, from, to);
    } else if (count == 1) {
        render_channels<1, SYMMETRIC>(b, chip, active, sums, carrier_sums, from, to);
    }
}

bool silent(const Opl2Operator& op)
{
    return !op.key && op.envelope == Opl2Envelope::Release && op.level == LEVEL_MAX;
}

// A channel whose two slots have released to silence, with no key: nothing of it is heard in
// the block and its envelopes stay put. Its phases run on, and its modulator's output, 0 or
// the -1 of a silent sine's negative half, is still made for the feedback.
bool idle_channel(const BlockContext& b, const Opl2& chip, int channel)
{
    const int m = MODULATOR_SLOT[channel];
    return b.leave_out_muted && silent(chip.slot[m]) && silent(chip.slot[m + CARRIER_DISTANCE]);
}

void render_idle_channel(const BlockContext& b, Opl2& chip, int channel, size_t n)
{
    Opl2Operator& mod = chip.slot[MODULATOR_SLOT[channel]];
    Opl2Operator& car = chip.slot[MODULATOR_SLOT[channel] + CARRIER_DISTANCE];
    car.phase = (car.phase + static_cast<uint32_t>(n) * car.increment) & PHASE_MASK;
    const bool minus_one = mod.waveform == 0 && !b.sample.symmetric;
    if (!minus_one && mod.output == 0 && mod.previous_output == 0) {
        mod.phase = (mod.phase + static_cast<uint32_t>(n) * mod.increment) & PHASE_MASK;
        return;
    }
    const int shift = mod.feedback ? 9 - mod.feedback : 31;
    const int mask = mod.feedback ? -1 : 0;
    int previous = mod.previous_output;
    int last = mod.output;
    uint32_t phase = mod.phase;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t theta =
            (phase >> 9) + static_cast<uint32_t>(((last + previous) >> shift) & mask);
        const int out = minus_one ? -static_cast<int>((theta >> 9) & 1) : 0;
        previous = last;
        last = out;
        phase = (phase + mod.increment) & PHASE_MASK;
    }
    mod.phase = phase;
    mod.previous_output = static_cast<int16_t>(previous);
    mod.output = static_cast<int16_t>(last);
}

// Channels 3g to 3g + 2 through the block, from pickup to pickup of their slots (the first
// `taken` pickups of the queue are the block's).
template <bool SYMMETRIC>
void render_group(const BlockContext& b, Opl2& chip, int group, uint32_t taken, int32_t* sums,
                  int32_t* carrier_sums, size_t n)
{
    uint32_t next = 0;
    auto skip_others = [&] {
        while (next < taken && queued(chip, next).slot / GROUP_SLOTS != group) {
            ++next;
        }
    };
    skip_others();
    for (size_t from = 0; from < n;) {
        while (next < taken && queued(chip, next).sample == b.first + from) {
            apply_pickup(chip, queued(chip, next));
            ++next;
            skip_others();
        }
        const size_t to =
            next < taken ? static_cast<size_t>(queued(chip, next).sample - b.first) : n;
        int active[3];
        int count = 0;
        for (int channel = 3 * group; channel < 3 * group + 3; ++channel) {
            if (idle_channel(b, chip, channel)) {
                render_idle_channel(b, chip, channel, to - from);
            } else {
                active[count++] = channel;
            }
        }
        render_active<SYMMETRIC>(b, chip, active, count, sums, carrier_sums, from, to);
        from = to;
    }
}

// Renders the block of n samples from chip.samples, or the part of it before a pickup that
// ends every channel's block; returns the number of samples made.
size_t render_block(Opl2& chip, int32_t* sums, size_t n)
{
    const uint64_t k0 = chip.samples;
    if (chip.next_pickup <= k0) {
        apply_due_pickups(chip, k0);
    }
    uint32_t taken = 0;
    for (; taken < chip.pickup_count; ++taken) {
        const Opl2Pickup& p = queued(chip, taken);
        if (p.sample >= k0 + n) {
            break;
        }
        if (ends_every_block(p)) {
            n = static_cast<size_t>(p.sample - k0);
            while (taken > 0 && queued(chip, taken - 1).sample >= p.sample) {
                --taken;
            }
            break;
        }
    }
    start_lfo(chip, k0);
    const Opl2Tables& t = opl2_tables();
    const uint8_t* steps[BLOCK_MAX];
    for (size_t i = 0; i < n; ++i) {
        latch_envelope_timer(chip, k0 + i);
        steps[i] = t.envelope_step[(k0 + i) & 1][chip.envelope_shift][chip.envelope_counter_low];
    }
    BlockContext b{
        {t, steps[0], chip.tremolo, ~0u, (chip.quirks & OPL2_QUIRK_ONES_COMPLEMENT) ? 0 : 1, false},
        steps,
        (chip.quirks & OPL2_QUIRK_MUTED_LEFT_OUT) != 0,
        k0,
        static_cast<size_t>(((k0 - 1) | (TREMOLO_PERIOD - 1)) + 2 - k0),
        {chip.tremolo},
    };
    for (size_t j = 1; b.tremolo_step + (j - 1) * TREMOLO_PERIOD < n; ++j) {
        b.tremolo[j] = tremolo_of(k0 + b.tremolo_step + (j - 1) * TREMOLO_PERIOD);
    }
    chip.tremolo = static_cast<uint8_t>(b.tremolo_at(n - 1));
    int32_t acc[BLOCK_MAX];
    int32_t late_acc[BLOCK_MAX];
    std::memset(acc, 0, n * sizeof acc[0]);
    std::memset(late_acc, 0, n * sizeof late_acc[0]);
    // The carriers of channels 6-8 land in the next sample's sum.
    const bool late = chip.quirks & OPL2_QUIRK_LATE_CARRIERS_6_8;
    for (int group = 0; group < 3; ++group) {
        int32_t* carrier_sums = late && group == 2 ? late_acc : acc;
        if (b.sample.symmetric) {
            render_group<true>(b, chip, group, taken, acc, carrier_sums, n);
        } else {
            render_group<false>(b, chip, group, taken, acc, carrier_sums, n);
        }
    }
    chip.pickup_head = (chip.pickup_head + taken) & (OPL2_PICKUP_QUEUE - 1);
    chip.pickup_count -= taken;
    chip.next_pickup = chip.pickup_count ? queued(chip, 0).sample : UINT64_MAX;
    sums[0] = acc[0] + chip.late_carriers;
    for (size_t i = 1; i < n; ++i) {
        sums[i] = acc[i] + late_acc[i - 1];
    }
    chip.late_carriers = late_acc[n - 1];
    chip.samples = k0 + n;
    return n;
}

}  // namespace

void opl2_skip_to(Opl2& chip, uint64_t sample)
{
    if (sample <= chip.samples) {
        return;
    }
    run_timers(chip, sample);
    apply_due_pickups(chip, sample - 1);
    chip.late_carriers = 0;
    // The counters as they would be: the envelope timer's latch of the last even sample is
    // taken again when the next one starts.
    for (uint64_t k = chip.samples; k < sample; ++k) {
        if ((k & 1) == 0 || ((k - 1) & 63) == 0 || (k & 1023) == 0) {
            start_sample(chip, k);
        }
    }
    chip.samples = sample;
}

int32_t opl2_step(Opl2& chip)
{
    const uint64_t k = chip.samples;
    if (chip.timer_sample <= k) {
        run_timers(chip, k + 1);
    }
    if (chip.next_pickup <= k) {
        apply_due_pickups(chip, k);
    }
    start_sample(chip, k);
    const Opl2Tables& t = opl2_tables();
    const SampleContext context{
        t,
        t.envelope_step[k & 1][chip.envelope_shift][chip.envelope_counter_low],
        chip.tremolo,
        (chip.test & TEST_ENVELOPE_ZERO) ? 0u : ~0u,
        (chip.quirks & OPL2_QUIRK_ONES_COMPLEMENT) ? 0 : 1,
        (chip.test & TEST_PHASE_HOLD) != 0,
    };

    // The drums' phases: bits of the hi-hat's and the cymbal's phases ring against each other
    // and against the noise; the snare follows bit 8 of the hi-hat's phase. The cymbal's phase
    // is latched for them as it runs in rhythm mode; the hi-hat runs before the cymbal in the
    // cycle, so it sees the latch of the sample before.
    const uint32_t hh = chip.slot[SLOT_HIHAT].phase >> 9;
    const uint32_t hihat_ring = ring_bit(hh, chip.cymbal_latch);
    if (chip.slot[SLOT_CYMBAL].reg[OPL2_FIELD_LATCH] & BD_RHYTHM) {
        chip.cymbal_latch = static_cast<uint16_t>(chip.slot[SLOT_CYMBAL].phase >> 9);
    }
    const uint32_t ring = ring_bit(hh, chip.cymbal_latch);
    const bool drums = rhythm_phase(chip.slot[SLOT_HIHAT]) || rhythm_phase(chip.slot[SLOT_SNARE]);
    const uint32_t noise = drums ? noise_at(chip, k) : 0;

    int16_t out[18];
    for (int channel = 0; channel < 9; ++channel) {
        const int m = MODULATOR_SLOT[channel];
        const Opl2Operator& op = chip.slot[m];
        uint32_t theta = op.phase >> 9;
        if (m == SLOT_HIHAT && rhythm_phase(op)) {
            const uint32_t n = (noise >> 8) & 1;
            theta = hihat_ring << 9 | ((hihat_ring ^ n) ? 0xD0 : 0x34);
        }
        theta += modulator_feedback(m, op);
        out[m] = operator_output(context, op, theta);
    }
    for (int channel = 0; channel < 9; ++channel) {
        const int m = MODULATOR_SLOT[channel];
        const int c = m + CARRIER_DISTANCE;
        const Opl2Operator& op = chip.slot[c];
        // The modulator's output goes to the mix or into the carrier's phase as the modulator
        // reads the connection.
        const bool fm = !chip.slot[m].additive && !drum_modulator_heard(m, chip.slot[m]);
        const uint32_t modulation = fm ? static_cast<uint32_t>(out[m]) : 0u;
        uint32_t theta = (op.phase >> 9) + modulation;
        if (c == SLOT_SNARE && rhythm_phase(op)) {
            const uint32_t h = (hh >> 8) & 1;
            const uint32_t n = (noise >> 5) & 1;
            theta = (h << 9 | (h ^ n) << 8) + modulation;
        } else if (c == SLOT_CYMBAL && rhythm_phase(op)) {
            theta = (ring << 9 | 0x100) + modulation;
        }
        out[c] = operator_output(context, op, theta);
    }

    int32_t sum = 0;
    int32_t late = 0;
    for (int s = 0; s < 18; ++s) {
        const Opl2Operator& op = chip.slot[s];
        // In rhythm mode the bass drum's modulator only modulates; the drums are heard twice.
        const bool rhythm = s >= 12 && rhythm_out(op);
        const bool heard = rhythm ? s != 12 : IS_CARRIER[s] || op.additive;
        if (!heard || !in_mix(chip.quirks & OPL2_QUIRK_MUTED_LEFT_OUT, op)) {
            continue;
        }
        const int32_t part = rhythm ? 2 * out[s] : out[s];
        if (s >= 15 && (chip.quirks & OPL2_QUIRK_LATE_CARRIERS_6_8)) {
            late += part;
        } else {
            sum += part;
        }
    }
    sum += chip.late_carriers;
    chip.late_carriers = late;

    for (int s = 0; s < 18; ++s) {
        Opl2Operator& op = chip.slot[s];
        advance_slot(context, op);
        op.attention = true;
        if (!drum_modulator_heard(s, op)) {
            op.previous_output = op.output;
            op.output = out[s];
        }
    }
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

void opl2_generate_sums(Opl2& chip, int32_t* sums, int16_t* out, size_t n)
{
    for (size_t done = 0; done < n;) {
        size_t m = block_length(chip, n - done);
        if (m > 0 && !chip.sample_by_sample && block_path_fits(chip)) {
            m = render_block(chip, sums + done, m);
        } else {
            m = 1;
            sums[done] = opl2_step(chip);
        }
        done += m;
    }
    if (out) {
        const bool truncate = chip.quirks & OPL2_QUIRK_DAC_TRUNCATION;
        for (size_t i = 0; i < n; ++i) {
            const int16_t value = opl2_clamp(sums[i]);
            out[i] = truncate ? opl2_dac_value(opl2_dac_word(value)) : value;
        }
    }
}

void opl2_generate(Opl2& chip, int16_t* samples, size_t n)
{
    const bool truncate = chip.quirks & OPL2_QUIRK_DAC_TRUNCATION;
    int32_t sums[BLOCK_MAX];
    for (size_t done = 0; done < n;) {
        size_t m = block_length(chip, n - done);
        if (m > 0 && !chip.sample_by_sample && block_path_fits(chip)) {
            m = render_block(chip, sums, m);
        } else {
            m = 1;
            sums[0] = opl2_step(chip);
        }
        for (size_t i = 0; i < m; ++i) {
            const int16_t value = opl2_clamp(sums[i]);
            samples[done + i] = truncate ? opl2_dac_value(opl2_dac_word(value)) : value;
        }
        done += m;
    }
}
