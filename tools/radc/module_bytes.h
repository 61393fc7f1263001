// Bounds-checked reads of a module's bytes, for radc's readers.
#pragma once

#include <stdint.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace radc {

struct Bytes {
    const std::vector<uint8_t>& m;
    uint8_t at(size_t i) const
    {
        if (i >= m.size()) {
            throw std::runtime_error("offset " + std::to_string(i) + " is outside the module");
        }
        return m[i];
    }
    uint16_t word(size_t i) const { return static_cast<uint16_t>(at(i) | at(i + 1) << 8); }
};

// Size of the note record at i: 3 bytes, 4 when the effect field is not 0.
inline size_t record_size(const Bytes& b, size_t i)
{
    return (b.at(i + 2) & 0x0F) ? 4 : 3;
}

}  // namespace radc
