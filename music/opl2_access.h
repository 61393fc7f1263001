// The one way to the OPL2 (YM3812) chip of an AdLib-compatible card.
//
// Ports: 0x388 address (a read returns the status register), 0x389 data. The registers are
// write-only. Per channel ch = 0..8, with T = OPERATOR_OFFSETS[ch] (modulator; carrier T + 3):
//   T + 0x00   xxxx---- tremolo, vibrato, sustain, key scale rate; ----xxxx multiple
//   T + 0x20   xx------ key scale level; --xxxxxx attenuation (0 loudest, 63 silent)
//   T + 0x40   xxxx---- attack rate; ----xxxx decay rate
//   T + 0x60   xxxx---- sustain level; ----xxxx release rate
//   T + 0xC0   ------xx waveform (needs 0x01 bit 5)
//   0xA0 + ch  xxxxxxxx frequency number bits 0-7
//   0xB0 + ch  --x----- key on; ---xxx-- block; ------xx frequency number bits 8-9
//   0xC0 + ch  ----xxx- feedback; -------x connection
#pragma once

#include <stdint.h>

// The registers by name (ports: OPL2_ADDRESS_PORT, OPL2_DATA_PORT in platform/pc_hardware.h).
constexpr uint8_t REG_TEST = 0x01;             // --x----- waveform select enable
constexpr uint8_t REG_CSM_NOTE_SELECT = 0x08;  // x------- composite sine; -x------ note select
constexpr uint8_t REG_FREQ_LOW = 0xA0;         // + channel
constexpr uint8_t REG_FREQ_HIGH = 0xB0;        // + channel
constexpr uint8_t REG_RHYTHM = 0xBD;           // tremolo and vibrato depth, rhythm mode
constexpr uint8_t REG_CONNECTION = 0xC0;       // + channel
constexpr uint8_t FREQ_HIGH_KEY_ON = 0x20;
constexpr uint8_t WAVEFORM_SELECT_ENABLE = 0x20;
// From a channel's modulator register in the 0x20 group to its other operator registers.
constexpr uint8_t CARRIER = 0x03;
constexpr uint8_t GROUP_LEVEL = 0x20;     // 0x40 group
constexpr uint8_t GROUP_ENVELOPE = 0x40;  // 0x60 group: attack, decay
constexpr uint8_t GROUP_SUSTAIN = 0x60;   // 0x80 group: sustain level, release
constexpr uint8_t GROUP_WAVEFORM = 0xC0;  // 0xE0 group

// Modulator register of each channel in the 0x20 group.
extern const uint8_t OPERATOR_OFFSETS[9];

// Writes one register, with the pauses the chip needs after the address and after the data.
void opl_write(uint8_t reg, uint8_t value);

// Writes 0 to every register from 0x20 to 0xF5: all channels keyed off, frequencies 0.
void opl_reset();
