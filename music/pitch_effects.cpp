#include "music/pitch_effects.h"

#include "music/opl2_access.h"
#include "music/player_guard.h"

namespace {

// Pitch = block x 344 + fnum - 342: blocks are an octave apart, and fnums 342..685 span
// one octave of a block.
constexpr uint16_t BLOCK_PITCHES = 344;
constexpr uint16_t FNUM_BASE = 342;
constexpr uint16_t FNUM_MAX = 0x3FF;      // 10 bits
constexpr uint8_t BLOCK_MAX = 7;          // 3 bits
constexpr Pitch PITCH_MAX_NORMAL = 2751;  // block 7, fnum 685

constexpr uint8_t FREQ_HIGH_KEPT = 0xE0;  // key-on and the two unused bits
constexpr uint8_t LEVEL_KEY_SCALE = 0xC0;
constexpr uint8_t LEVEL_ATTENUATION = 0x3F;
constexpr uint8_t VOLUME_MAX = 63;

}  // namespace

Pitch get_pitch(uint8_t channel)
{
    const ChannelState& c = player_state.channels[channel];
    const uint16_t block = (c.freq_high >> 2) & BLOCK_MAX;
    const uint16_t fnum = static_cast<uint16_t>((c.freq_high & 3) << 8 | c.freq_low);
    return static_cast<Pitch>(block * BLOCK_PITCHES + fnum - FNUM_BASE);
}

void set_pitch(uint8_t channel, Pitch pitch)
{
    // Beyond 0..2751 the scale goes on in the fnums that blocks 0 and 7 have left: pitches
    // that wrapped below zero as block 0 with fnums down to 0, pitches above the top as
    // block 7 with fnums up to 1023. Further out they stay at those ends. Every value read
    // by get_pitch is thus written back as the same sound, and no pitch can reach key-on.
    uint16_t block;
    uint16_t fnum;
    const int16_t signed_pitch = static_cast<int16_t>(pitch);
    if (pitch > PITCH_MAX_NORMAL) {
        player_guard(PlayerGuard::pitch, channel, pitch);
    }
    if (signed_pitch < 0) {
        block = 0;
        fnum = signed_pitch < -static_cast<int16_t>(FNUM_BASE)
                   ? 0
                   : static_cast<uint16_t>(signed_pitch + static_cast<int16_t>(FNUM_BASE));
    } else if (pitch > PITCH_MAX_NORMAL) {
        block = BLOCK_MAX;
        const uint16_t top = static_cast<uint16_t>(pitch - BLOCK_MAX * BLOCK_PITCHES + FNUM_BASE);
        fnum = top > FNUM_MAX ? FNUM_MAX : top;
    } else {
        block = pitch / BLOCK_PITCHES;
        fnum = static_cast<uint16_t>(pitch % BLOCK_PITCHES + FNUM_BASE);
    }
    ChannelState& c = player_state.channels[channel];
    c.freq_high = static_cast<uint8_t>((c.freq_high & FREQ_HIGH_KEPT) | block << 2 | fnum >> 8);
    opl_write(REG_FREQ_HIGH + channel, c.freq_high);
    c.freq_low = static_cast<uint8_t>(fnum);
    opl_write(REG_FREQ_LOW + channel, c.freq_low);
}

void set_volume(uint8_t channel, uint8_t volume)
{
    if (volume > VOLUME_MAX) {
        volume = VOLUME_MAX;
    }
    ChannelState& c = player_state.channels[channel];
    c.carrier_level =
        static_cast<uint8_t>((c.carrier_level & LEVEL_KEY_SCALE) | (VOLUME_MAX - volume));
    opl_write(OPERATOR_OFFSETS[channel] + GROUP_LEVEL + CARRIER, c.carrier_level);
}

void update_effects()
{
    for (uint8_t channel = 0; channel < PLAYER_CHANNELS; ++channel) {
        ChannelState& c = player_state.channels[channel];
        if (c.porta_step != 0) {
            set_pitch(channel,
                      static_cast<Pitch>(get_pitch(channel) + static_cast<uint16_t>(c.porta_step)));
        }
        if (c.volume_step != 0) {
            int volume = VOLUME_MAX - (c.carrier_level & LEVEL_ATTENUATION) - c.volume_step;
            if (volume > VOLUME_MAX) {
                volume = VOLUME_MAX;
            } else if (volume < 0) {
                volume = 0;
            }
            set_volume(channel, static_cast<uint8_t>(volume));
        }
        if (c.tone_active != 0) {
            const uint16_t step = static_cast<uint16_t>(static_cast<int8_t>(c.tone_speed));
            const Pitch target = c.tone_target;
            Pitch p = get_pitch(channel);
            if (p < target) {
                p = static_cast<Pitch>(p + step);
                if (p >= target) {
                    p = target;
                }
            } else if (p > target) {
                p = static_cast<Pitch>(p - step);
                if (p <= target) {
                    p = target;
                }
            }
            if (p == target) {
                c.tone_active = 0;
            }
            set_pitch(channel, p);
        }
    }
}
