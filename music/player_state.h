// The music player's state: one static record with the song position, the index into the
// module and the nine channels of the chip.
#pragma once

#include <stdint.h>

#include "music/rad_format.h"

// Linear pitch: block x 344 + fnum - 342. Values 0..2751 fit the chip's blocks 0-7.
typedef uint16_t Pitch;

constexpr uint8_t PLAYER_CHANNELS = 9;

struct ChannelState {
    uint8_t carrier_level = 0;  // mirror of the carrier's 0x40-group register
    uint8_t freq_low = 0;       // mirror of 0xA0 + channel
    uint8_t freq_high = 0;      // mirror of 0xB0 + channel: key on, block, fnum bits 8-9
    uint8_t tone_speed = 1;     // tone slide step a tick, taken as signed 8 bits
    Pitch tone_target = 0;
    uint8_t tone_active = 0;
    int8_t porta_step = 0;   // pitch change a tick during this line
    int8_t volume_step = 0;  // subtracted from the volume each tick during this line
};

struct PlayerState {
    uint16_t instrument_ptrs[RAD_INSTRUMENTS] = {};  // [n - 1]: record of instrument n, 0 = none
    ChannelState channels[PLAYER_CHANNELS];
    RadBytes module = {nullptr, 0};  // set only by a successful start-up
    uint8_t speed = 0;               // ticks a line, 0 = 256
    uint8_t speed_countdown = 0;     // 0: the next tick is a line tick
    uint16_t order_count = 0;
    uint16_t order_list = 0;
    uint16_t order_pos = 0;
    uint16_t pattern_table = 0;
    uint16_t line_ptr = 0;  // next unplayed line record of the pattern, 0 = none left
    uint8_t line = 0;       // the line the next line tick plays, 0..63
};

extern PlayerState player_state;

// Primes the chip (all registers cleared, waveform select on, rhythm mode off), then checks
// the module and indexes it so that the first tick plays line 0 of order entry 0. Instrument
// entries the module does not list and the nine channels keep what they held (in a freshly
// started program, their initial values). False, with no field changed, when the bytes are
// not a RAD 1.0 module the player can walk safely. The bytes must stay in place while the
// music plays.
bool player_init(const uint8_t* module, uint32_t module_bytes);
