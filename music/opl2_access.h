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

constexpr uint16_t opl_port = 0x388;  // the data port is the next one

// Modulator register of each channel in the 0x20 group.
extern const uint8_t OPERATOR_OFFSETS[9];

// Writes one register, with the pauses the chip needs after the address and after the data.
void opl_write(uint8_t reg, uint8_t value);

// Writes 0 to every register from 0x20 to 0xF5: all channels keyed off, frequencies 0.
void opl_reset();
