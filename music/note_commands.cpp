/*
 * Turns one decoded note record into register writes and channel state. play_note handles key-off,
 * instrument and key-on in that order and then the effect; a tone slide that comes with a note
 * takes a shorter path and strikes nothing. Slides only leave steps, targets and flags in the
 * channel's state, while a pattern break is handed back to the caller in the outcome.
 */
#include "music/note_commands.h"

#include "music/opl2_access.h"
#include "music/pitch_effects.h"
#include "music/player_guard.h"
#include "music/player_state.h"

const uint16_t NOTE_FNUMS[12] = {0x16B, 0x181, 0x198, 0x1B0, 0x1CA, 0x1E5,
                                 0x202, 0x220, 0x241, 0x263, 0x287, 0x2AE};

namespace {

constexpr NoteOutcome NO_BREAK = {false, 0};

bool is_scale_note(uint8_t n)
{
    return n >= 1 && n <= 12;
}

uint8_t octave_of(uint8_t note)
{
    return (note >> 4) & 7;
}

int8_t negated(uint8_t parameter)
{
    // Two's complement in eight bits: 5 becomes 0xFB, read as -5.
    return static_cast<int8_t>(static_cast<uint8_t>(-parameter));
}

NoteOutcome run_effect(ChannelState& c, uint8_t channel, uint8_t effect, uint8_t parameter)
{
    switch (effect) {
        case RAD_PORTAMENTO_UP:
            c.porta_step = static_cast<int8_t>(parameter);
            break;
        case RAD_PORTAMENTO_DOWN:
            c.porta_step = negated(parameter);
            break;
        case RAD_TONE_SLIDE:
            if (parameter != 0) {
                c.tone_speed = parameter;
            }
            c.tone_active = 1;
            break;
        case RAD_TONE_SLIDE_VOLUME_SLIDE:
        case RAD_VOLUME_SLIDE:
            // Below the base the parameter is the step itself; from the base up, the excess counts
            // negative, so base + 3 gives -3.
            c.volume_step =
                parameter >= RAD_VOLUME_SLIDE_UP_BASE
                    ? negated(static_cast<uint8_t>(parameter - RAD_VOLUME_SLIDE_UP_BASE))
                    : static_cast<int8_t>(parameter);
            if (effect == RAD_TONE_SLIDE_VOLUME_SLIDE) {
                c.tone_active = 1;
            }
            break;
        case RAD_SET_VOLUME:
            set_volume(channel, parameter);
            break;
        case RAD_PATTERN_BREAK:
            if (parameter < RAD_PATTERN_LINES) {
                return {true, parameter};
            }
            break;
        case RAD_SET_SPEED:
            // player_tick reloads its countdown after the line's records, so the new speed already
            // sets the length of this line.
            player_state.speed = parameter;
            break;
        default:  // 0, 4, 6-9, B, E: no function
            break;
    }
    return NO_BREAK;
}

}  // namespace

NoteOutcome play_note(uint8_t channel, uint8_t note, uint8_t command, uint8_t parameter)
{
    // Channel bytes name 16 channels; the chip has 9, and records for the others are ignored.
    if (channel >= PLAYER_CHANNELS) {
        player_guard(PlayerGuard::channel, channel, channel);
        return NO_BREAK;
    }
    ChannelState& c = player_state.channels[channel];
    const uint8_t effect = rad_effect(command);
    if (note != 0) {
        const uint8_t n = note & 0x0F;
        if (effect == RAD_TONE_SLIDE) {
            // The note is the slide's target and is not struck.
            if (is_scale_note(n)) {
                // Pitches run on across octaves: note 1 of octave 0 gives 363 - 342 = 21, note 12
                // gives 344, and note 1 of octave 1 gives 365.
                c.tone_target =
                    static_cast<Pitch>(octave_of(note) * 344u + NOTE_FNUMS[n - 1] - 342u);
                c.tone_active = 1;
                if (parameter != 0) {
                    c.tone_speed = parameter;
                }
            }
            // Returns before the instrument is looked at, so one named in this record is not
            // loaded.
            return NO_BREAK;
        }
        // Clearing key-on first makes the key-on below restart the envelopes.
        c.freq_high &= static_cast<uint8_t>(~FREQ_HIGH_KEY_ON);
        opl_write(REG_FREQ_HIGH + channel, c.freq_high);
        const uint8_t instrument = rad_instrument(note, command);
        if (instrument != 0) {
            load_instrument(channel, instrument);
        }
        // Notes 13, 14 and 0 have no frequency: like a key-off they leave the channel
        // released, with the instrument loaded.
        if (is_scale_note(n)) {
            const uint16_t fnum = NOTE_FNUMS[n - 1];
            // Note byte 0x41 is octave 4, note 1, frequency number 0x16B: the high byte becomes
            // 0x20 | 0x10 | 0x01 = 0x31, the low byte 0x6B.
            c.freq_high = static_cast<uint8_t>(FREQ_HIGH_KEY_ON | octave_of(note) << 2 | fnum >> 8);
            c.freq_low = static_cast<uint8_t>(fnum);
            // The low byte goes first because the next write sets key-on, and the note must start
            // at its full frequency.
            opl_write(REG_FREQ_LOW + channel, c.freq_low);
            opl_write(REG_FREQ_HIGH + channel, c.freq_high);
        } else if (n != RAD_NOTE_KEY_OFF) {
            player_guard(PlayerGuard::note, channel, n);
        }
    }
    // Comes after the instrument load, whose level write would otherwise undo a volume set by the
    // same record.
    return run_effect(c, channel, effect, parameter);
}

void load_instrument(uint8_t channel, uint8_t instrument)
{
    if (instrument == 0 || instrument > RAD_INSTRUMENTS) {
        return;
    }
    const uint16_t r = player_state.instrument_ptrs[instrument - 1];
    if (r == 0) {
        return;
    }
    // Start-up leaves the entries a module does not list as they were: one that an earlier
    // module's start-up made may point past this module's end.
    if (uint32_t{r} + RAD_INSTRUMENT_RECORD_BYTES > player_state.module.size) {
        player_guard(PlayerGuard::instrument_record, channel, instrument);
        return;
    }
    const uint8_t* record = player_state.module.data + r;
    player_state.channels[channel].carrier_level = record[2];
    // Modulator before carrier in each operator group, the channel's connection last.
    const uint8_t t = OPERATOR_OFFSETS[channel];
    // The record holds the carrier's value before the modulator's in each pair, hence the swapped
    // indexes. For channel 0, t is 0x20, so the carrier is at 0x23 and the levels at 0x40 and
    // 0x43.
    opl_write(t, record[1]);
    opl_write(t + CARRIER, record[0]);
    opl_write(t + GROUP_LEVEL, record[3]);
    opl_write(t + GROUP_LEVEL + CARRIER, record[2]);
    opl_write(t + GROUP_ENVELOPE, record[5]);
    opl_write(t + GROUP_ENVELOPE + CARRIER, record[4]);
    opl_write(t + GROUP_SUSTAIN, record[7]);
    opl_write(t + GROUP_SUSTAIN + CARRIER, record[6]);
    opl_write(t + GROUP_WAVEFORM, record[10]);
    opl_write(t + GROUP_WAVEFORM + CARRIER, record[9]);
    opl_write(REG_CONNECTION + channel, record[8]);
}
