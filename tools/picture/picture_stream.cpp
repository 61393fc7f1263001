/*
 * Turns a screen of palette indices into a stream of one-byte and two-byte codes, an end marker
 * and the palette, and reads such a stream back. The encoder first splits the rows into runs and
 * only then picks the codes, because the form of a lone 0x64 depends on the run after it. The
 * decoder relies on that choice: it takes two bytes 0x64 at the start of a code as the end.
 */
#include "tools/picture/picture_stream.h"

#include <algorithm>

namespace {

struct Run {
    int count;
    uint8_t value;
    int start;  // linear position of its first pixel
};

constexpr int MAX_RUN = PICTURE_RUN_COUNT_MASK;

// A lone value from PICTURE_RUN_CODE up needs two bytes, since the decoder would read it as the
// count of a run.
bool is_run_code(const Run& run)
{
    return run.count > 1 || run.value >= PICTURE_RUN_CODE;
}

}  // namespace

std::vector<uint8_t> encode_picture(const Pixels& pixels, const Palette8& palette,
                                    StreamFigures* figures)
{
    std::vector<Run> runs;
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        const int row = y * PICTURE_WIDTH;
        for (int x = 0; x < PICTURE_WIDTH;) {
            const uint8_t value = pixels[row + x];
            int count = 1;
            while (x + count < PICTURE_WIDTH && count < MAX_RUN &&
                   pixels[row + x + count] == value) {
                ++count;
            }
            runs.push_back({count, value, row + x});
            x += count;
        }
    }
    StreamFigures f;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        // A lone 0x64 as a one-byte code must not be followed by another byte 0x64: that pair
        // is the end marker. The next code starts with 0x64 only if it is itself a lone 0x64
        // or the marker.
        const bool next_starts_with_mark =
            i + 1 == runs.size() ||
            (!is_run_code(runs[i + 1]) && runs[i + 1].value == PICTURE_END_MARK);
        // If a row ends in a lone 0x64 and the next begins with one, the first is written as C1
        // 64. The last run of the picture gets the same treatment, as the marker follows it.
        const bool as_run =
            is_run_code(run) || (run.value == PICTURE_END_MARK && next_starts_with_mark);
        if (as_run) {
            // MAX_RUN keeps the count within the low bits, so five pixels of 0x10 become C5 10.
            out.push_back(uint8_t(PICTURE_RUN_CODE | run.count));
            out.push_back(run.value);
            ++f.runs;
            f.single_runs += run.count == 1;
            f.runs_of_0x64 += run.value == PICTURE_END_MARK;
            // A run of 10 from position 65,530 ends at 65,539, in the next window, and counts.
            f.window_crossing_runs +=
                run.start / WINDOW_BYTES != (run.start + run.count - 1) / WINDOW_BYTES;
        } else {
            out.push_back(run.value);
            ++f.one_byte_codes;
            if (run.value == PICTURE_END_MARK) {
                ++f.codes_0x64;
                // runs[i + 1] exists here, because a lone 0x64 in last place was coded as a run.
                f.codes_0x64_then_run += is_run_code(runs[i + 1]);
            }
        }
    }
    f.code_bytes = out.size();
    out.push_back(PICTURE_END_MARK);
    out.push_back(PICTURE_END_MARK);
    out.insert(out.end(), palette.begin(), palette.end());
    f.block_bytes = out.size();
    if (figures) {
        *figures = f;
    }
    return out;
}

bool decode_picture(const std::vector<uint8_t>& stream, DecodedPicture& out)
{
    out.pixels.clear();
    size_t at = 0;
    while (at < stream.size()) {
        const uint8_t b = stream[at++];
        int count = 1;
        uint8_t value = b;
        // Tested only where a code starts, so the 0x64 that is a run's value is never taken for
        // half a marker. A single 0x64 falls through as a pixel.
        if (b == PICTURE_END_MARK && at < stream.size() && stream[at] == PICTURE_END_MARK) {
            out.marker_at = at - 1;
            ++at;
            if (stream.size() - at < out.palette.size()) {
                return false;
            }
            std::copy(stream.begin() + long(at), stream.begin() + long(at + PICTURE_PALETTE_BYTES),
                      out.palette.begin());
            return true;
        }
        if (b == PICTURE_RUN_CODE) {
            return false;
        }
        if (b > PICTURE_RUN_CODE) {
            if (at == stream.size()) {
                return false;
            }
            count = b & PICTURE_RUN_COUNT_MASK;
            value = stream[at++];
        }
        // Refused before the insert, so pixels never grows beyond one screen. Too few pixels are
        // not an error here; a caller that needs a full screen has to compare the size.
        if (out.pixels.size() + size_t(count) > size_t(PICTURE_PIXELS)) {
            return false;
        }
        out.pixels.insert(out.pixels.end(), size_t(count), value);
    }
    // The codes ran out before a marker came; out.pixels keeps what was decoded.
    return false;
}
