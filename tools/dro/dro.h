// DOSBox's raw OPL captures (DRO 2.0), and the same view of a chip log of our own.
//
// A DRO file, little-endian:
//   0   "DBRAWOPL"
//   8   u16 major (2), u16 minor (0)
//   12  u32 pairs, u32 length in ms
//   20  u8 hardware (0 = OPL2), u8 format (0 = interleaved), u8 compression (0)
//   23  u8 short-delay code, u8 long-delay code, u8 codemap length N
//   26  N bytes: code -> register index
//   26+N pairs (code, value): the short-delay code waits value + 1 ms, the long-delay code
//        (value + 1) * 256 ms, any other code writes codemap[code & 0x7F], bit 7 selecting the
//        second register bank.
//
// What DOSBox 0.74 keeps, and so what a fair comparison applies to our log as well: capture
// begins at the first key-on (a B0-B8 write with bit 5 set) after the hotkey and opens with a
// snapshot of every non-zero register except B0-B8; a write that leaves a register's value
// unchanged is dropped; the timer registers 02-04 (04 is in the codemap) and registers
// outside the codemap never appear. Its OPL2 mode also puts random second-bank registers in the
// snapshot: they are ignored, as is the hardware byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/host/opl2/opl2_stream.h"

namespace dro {

struct Write {
    uint64_t time_us;  // since the first key-on
    uint8_t reg;
    uint8_t value;
};

// A capture as both sides are compared: register values at the first key-on, then the writes
// from that key-on on.
struct Capture {
    std::map<uint8_t, uint8_t> snapshot;
    std::vector<Write> writes;
    // How far a time may be from the moment of its write. DOSBox stamps each write with its
    // count of whole milliseconds, the key-on too, so its times are the moments' less than
    // 1 ms either way; a chip log of ours knows them to the master clock.
    uint32_t resolution_us = 0;
};

constexpr uint32_t DRO_RESOLUTION_US = 1000;

// DOSBox's codemap for the OPL2 registers: 01 04 05 08 BD, then 20/40/60/80/E0 of each of the
// 18 operator slots, then A0/B0/C0 of each of the 9 channels.
std::vector<uint8_t> opl2_codemap();

// Reads a DRO 2.0 file. On a malformed file returns false with what and where in error.
bool read_dro(const std::vector<uint8_t>& file, Capture& capture, std::string& error);

// What DOSBox would have captured of these writes from power-on, the hotkey pressed first.
Capture capture_chip_log(const std::vector<Opl2Write>& log);

// A time as milliseconds with three decimals: "1.790".
std::string milliseconds(uint64_t time_us);

// The first difference between two captures, or "" when they agree; times may differ by the
// two captures' resolutions and tolerance_ms more. With prefix, only the writes both hold are
// compared: one of the captures was stopped early.
std::string compare(const Capture& dosbox, const Capture& ours, uint32_t tolerance_ms,
                    bool prefix = false);

}  // namespace dro
