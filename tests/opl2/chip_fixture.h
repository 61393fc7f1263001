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
