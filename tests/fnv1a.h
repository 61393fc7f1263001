// FNV-1a, 64 bits: the digest of the tests' reviewed goldens (a tune's chip log, a sound, a
// frame), small enough to write into a test beside its reason.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t fnv1a(const void* data, size_t bytes, uint64_t hash = 0xCBF29CE484222325ull)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        hash = (hash ^ p[i]) * 0x100000001B3ull;
    }
    return hash;
}
