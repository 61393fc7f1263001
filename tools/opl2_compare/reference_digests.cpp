/*
 * Cuts two sample streams into blocks, reduces each block of either stream to a shortened SHA-1,
 * and writes and reads these digests as text. The list made by block_digests goes to
 * format_digests, and parse_digests rebuilds an equal list from that text, so a change to the
 * layout has to be made in both. The block numbers and the sample count are in the text as checks:
 * the parser refuses a list with a gap or a missing end.
 */
#include "tools/opl2_compare/reference_digests.h"

#include <algorithm>
#include <sstream>

#include "platform/host/sha1.h"

namespace opl2_reference {
namespace {

constexpr size_t DIGEST_DIGITS = 16;

// Hashes values[from] up to, but not including, values[to]. Shifting out the low byte first keeps
// the digest independent of the host's byte order. An int16 of -2 widens to 0xFFFFFFFE and gives
// FE FF, as only sizeof(T) bytes are taken; T may be four bytes wide at most.
template <typename T>
std::string digest(const std::vector<T>& values, size_t from, size_t to)
{
    std::vector<uint8_t> bytes;
    bytes.reserve((to - from) * sizeof(T));
    for (size_t i = from; i < to; ++i) {
        const auto v = static_cast<uint32_t>(values[i]);
        for (size_t b = 0; b < sizeof(T); ++b) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
        }
    }
    return sha1_hex(bytes).substr(0, DIGEST_DIGITS);
}

}  // namespace

std::vector<BlockDigest> block_digests(const std::vector<int32_t>& acc,
                                       const std::vector<int16_t>& dac)
{
    std::vector<BlockDigest> blocks;
    // The length of acc alone sets the blocks, so dac must be at least as long.
    for (size_t from = 0; from < acc.size(); from += BLOCK_SAMPLES) {
        const size_t to = std::min(from + BLOCK_SAMPLES, acc.size());
        blocks.push_back({digest(acc, from, to), digest(dac, from, to)});
    }
    return blocks;
}

std::string format_digests(const std::string& name, const std::vector<BlockDigest>& blocks,
                           size_t samples)
{
    std::ostringstream out;
    out << "# " << name << ": reference output of the OPL2 in blocks of " << BLOCK_SAMPLES
        << " samples; per block the first " << DIGEST_DIGITS
        << " hex digits of the SHA-1 of its accumulator sums (int32 LE) and DAC values (int16 "
           "LE)\n";
    out << "samples " << samples << "\n";
    for (size_t i = 0; i < blocks.size(); ++i) {
        out << i << " " << blocks[i].acc << " " << blocks[i].dac << "\n";
    }
    return out.str();
}

bool parse_digests(std::istream& text, std::vector<BlockDigest>& blocks, size_t& samples,
                   std::string& error)
{
    std::string line;
    bool counted = false;
    for (int number = 1; std::getline(text, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (!counted) {
            // eof() holds only if the number ends the line: "samples 12x" fails, and so does a
            // trailing space.
            counted = first == "samples" && (fields >> samples) && fields.eof();
            if (!counted) {
                error = "line " + std::to_string(number) + ": expected \"samples N\"";
                return false;
            }
            continue;
        }
        BlockDigest block;
        fields >> block.acc >> block.dac;
        // The expected number is the count of blocks stored so far, so blocks must be empty on
        // entry. A missing field stays empty and fails the length test.
        if (first != std::to_string(blocks.size()) || block.acc.size() != DIGEST_DIGITS ||
            block.dac.size() != DIGEST_DIGITS || !fields.eof()) {
            error = "line " + std::to_string(number) + ": expected \"" +
                    std::to_string(blocks.size()) + " ACC DAC\"";
            return false;
        }
        blocks.push_back(block);
    }
    // Rounds up: 10,000 samples need (10,000 + 4,095) / 4,096 = 3 blocks.
    if (!counted || blocks.size() != (samples + BLOCK_SAMPLES - 1) / BLOCK_SAMPLES) {
        error = "the blocks do not cover the samples";
        return false;
    }
    return true;
}

}  // namespace opl2_reference
