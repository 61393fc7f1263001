#include "platform/host/xz_file.h"

#include <lzma.h>

#include <fstream>
#include <iterator>

namespace host {
namespace {

bool ends_with(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool decompress(const std::vector<uint8_t>& packed, std::vector<uint8_t>& bytes)
{
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&z, UINT64_MAX, 0) != LZMA_OK) {
        return false;
    }
    z.next_in = packed.data();
    z.avail_in = packed.size();
    bytes.clear();
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK) {
        const size_t done = bytes.size();
        bytes.resize(done + (size_t{1} << 20));
        z.next_out = bytes.data() + done;
        z.avail_out = bytes.size() - done;
        ret = lzma_code(&z, LZMA_FINISH);
        bytes.resize(bytes.size() - z.avail_out);
    }
    lzma_end(&z);
    return ret == LZMA_STREAM_END;
}

}  // namespace

bool read_maybe_xz(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read";
        return false;
    }
    std::vector<uint8_t> raw{std::istreambuf_iterator<char>(file), {}};
    if (!ends_with(path, ".xz")) {
        bytes = std::move(raw);
        return true;
    }
    if (!decompress(raw, bytes)) {
        error = path + ": not a whole xz stream";
        return false;
    }
    return true;
}

}  // namespace host
