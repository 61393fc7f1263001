// Digests of an OPL2 core's two output streams, block by block: what the tests keep of the
// reference output instead of the streams themselves.
//
// A digest file (NAME.digests) is text:
//   # comment lines
//   samples N
//   BLOCK ACC DAC        one line a block of 4,096 samples (the last may be shorter): its
//                        number and the first 16 hex digits of the SHA-1 of its accumulator
//                        sums (int32, little-endian) and of its DAC values (int16, little-endian)
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace opl2_reference {

constexpr size_t BLOCK_SAMPLES = 4096;

struct BlockDigest {
    std::string acc;
    std::string dac;
    bool operator==(const BlockDigest& other) const { return acc == other.acc && dac == other.dac; }
};

std::vector<BlockDigest> block_digests(const std::vector<int32_t>& acc,
                                       const std::vector<int16_t>& dac);

std::string format_digests(const std::string& name, const std::vector<BlockDigest>& blocks,
                           size_t samples);

// False with "line N: ..." in error on a line that is not of the format.
bool parse_digests(std::istream& text, std::vector<BlockDigest>& blocks, size_t& samples,
                   std::string& error);

}  // namespace opl2_reference
