/*
 * Reads a file through program::read_input and, when its name ends in .xz, unpacks it in memory
 * with liblzma. read_maybe_xz words the errors of the unpacking itself, while those of the reading
 * come from read_input. The same kind that governs the read also gives the limit for the unpacked
 * bytes.
 */
#include "platform/host/xz_file.h"

#include <lzma.h>

#include "platform/host/program/message_text.h"

namespace host {
namespace {

bool ends_with(const std::string& s, const std::string& end)
{
    // The size test comes first so that the subtraction cannot wrap for a name shorter than the
    // ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// False when the stream is broken or would decompress to more than most_bytes (too_large).
bool decompress(const std::vector<uint8_t>& packed, size_t most_bytes, std::vector<uint8_t>& bytes,
                bool& too_large)
{
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&z, UINT64_MAX, 0) != LZMA_OK) {
        return false;
    }
    z.next_in = packed.data();
    z.avail_in = packed.size();
    bytes.clear();
    lzma_ret ret = LZMA_OK;
    // The caller must pass too_large as false, or no round runs.
    while (ret == LZMA_OK && !too_large) {
        const size_t done = bytes.size();
        // Room grows by 1 MiB a round and is cut back to what was written, so bytes passes
        // most_bytes by at most 1 MiB before the loop stops.
        bytes.resize(done + (size_t{1} << 20));
        z.next_out = bytes.data() + done;
        z.avail_out = bytes.size() - done;
        // All the input is present from the start, hence LZMA_FINISH; a stream cut short ends in
        // an error code, not in endless LZMA_OK.
        ret = lzma_code(&z, LZMA_FINISH);
        bytes.resize(bytes.size() - z.avail_out);
        too_large = bytes.size() > most_bytes;
    }
    lzma_end(&z);
    return ret == LZMA_STREAM_END && !too_large;
}

}  // namespace

bool read_maybe_xz(const std::string& path, const program::InputKind& kind,
                   std::vector<uint8_t>& bytes, std::string& error)
{
    std::vector<uint8_t> raw;
    if (!program::read_input(path, kind, raw, error)) {
        return false;
    }
    if (!ends_with(path, ".xz")) {
        bytes = std::move(raw);
        return true;
    }
    bool too_large = false;
    if (!decompress(raw, kind.most_bytes, bytes, too_large)) {
        error = program::printable(path) +
                (too_large ? ": holds more than " + program::grouped(kind.most_bytes) +
                                 " bytes, too large for " + kind.name
                           : std::string(": not a whole xz stream"));
        return false;
    }
    return true;
}

}  // namespace host
