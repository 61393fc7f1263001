// Helpers shared by the chip tests: the test vectors' common start and short register lists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/host/opl2/opl2.h"

using RegisterWrites = std::vector<std::pair<uint8_t, uint8_t>>;

// Reset, waveform select on (01h = 20h), BDh = 00h.
inline Opl2 prepared_chip(uint32_t quirks = OPL2_QUIRKS_CHIP)
{
    Opl2 chip;
    opl2_reset(chip, quirks);
    opl2_write(chip, 0x01, 0x20);
    opl2_write(chip, 0xBD, 0x00);
    return chip;
}

inline void write_all(Opl2& chip, const RegisterWrites& writes)
{
    for (const auto& [reg, value] : writes) {
        opl2_write(chip, reg, value);
    }
}

// A write whose data strobe starts at ΦM 0 of the next sample, just after a sample boundary as
// the die-level model's vectors were written: each slot takes it at its own moment.
inline void write_at_boundary(Opl2& chip, uint8_t reg, uint8_t value)
{
    const int64_t phi = static_cast<int64_t>(chip.samples) * 72;
    opl2_write_address_at(chip, phi - 25, reg);
    opl2_write_data_at(chip, phi, value);
    opl2_settle(chip, phi + 80);
}

// The status register as a read at the start of the next sample finds it.
inline uint8_t status(Opl2& chip)
{
    return opl2_read_status(chip, static_cast<int64_t>(chip.samples) * 72);
}

// The accumulator of n samples from the key-on sample of `slot` (k = 0) on: the sample in
// which its envelope leaves release.
inline std::vector<int> run_from_key_on(Opl2& chip, int slot, int n)
{
    int sum = 0;
    for (int guard = 0; chip.slot[slot].envelope == Opl2Envelope::Release && guard < 100; ++guard) {
        sum = opl2_step(chip);
    }
    std::vector<int> sums = {sum};
    for (int i = 1; i < n; ++i) {
        sums.push_back(opl2_step(chip));
    }
    return sums;
}

// The accumulator of the next n samples.
inline std::vector<int> run(Opl2& chip, int n)
{
    std::vector<int> sums;
    for (int i = 0; i < n; ++i) {
        sums.push_back(opl2_step(chip));
    }
    return sums;
}

inline std::vector<int> slice(const std::vector<int>& v, int from, int to_inclusive)
{
    return std::vector<int>(v.begin() + from, v.begin() + to_inclusive + 1);
}

// TL 63, half-sine, AR 0: a modulator that neither sounds nor emits the -1 of a silent sine.
inline RegisterWrites silent_operator(uint8_t offset)
{
    return {{static_cast<uint8_t>(0x40 + offset), 0x3F},
            {static_cast<uint8_t>(0xE0 + offset), 0x01},
            {static_cast<uint8_t>(0x60 + offset), 0x00}};
}

inline RegisterWrites operator_patch(uint8_t offset, uint8_t r20, uint8_t r40, uint8_t r60,
                                     uint8_t r80, uint8_t re0 = 0)
{
    return {{static_cast<uint8_t>(0x20 + offset), r20},
            {static_cast<uint8_t>(0x40 + offset), r40},
            {static_cast<uint8_t>(0x60 + offset), r60},
            {static_cast<uint8_t>(0x80 + offset), r80},
            {static_cast<uint8_t>(0xE0 + offset), re0}};
}

inline RegisterWrites operator+(RegisterWrites a, const RegisterWrites& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
