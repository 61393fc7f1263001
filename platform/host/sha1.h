// SHA-1 of a byte string, for checking tables against published digests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Pads a copy of the message to whole 64-byte blocks and mixes them in order into h, which ends as
// 40 lower-case hex digits.
inline std::string sha1_hex(const std::vector<uint8_t>& message)
{
    auto rotl = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::vector<uint8_t> data = message;
    const uint64_t bits = uint64_t{message.size()} * 8;
    data.push_back(0x80);
    // Leaves 8 bytes of the last block for the length. A 3-byte message gets 52 zeros; one of 56
    // bytes runs into a second block.
    while (data.size() % 64 != 56) {
        data.push_back(0);
    }
    // The length is in bits, without the padding, highest byte first.
    for (int i = 7; i >= 0; --i) {
        data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    for (size_t block = 0; block < data.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = &data[block + 4 * i];
            w[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        }
        for (int i = 16; i < 80; ++i) {
            w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d), k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d, k = 0xCA62C1D6;
            }
            const uint32_t t = rotl(a, 5) + f + e + k + w[i];
            // The order matters: each variable is copied on before it is overwritten.
            e = d, d = c, c = rotl(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    // Five times 8 digits and a final NUL; each later snprintf overwrites the NUL before it.
    char hex[41];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(hex + 8 * i, 9, "%08x", h[i]);
    }
    return hex;
}
