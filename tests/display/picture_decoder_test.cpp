/*
 * Feeds hand-made code streams to the picture decoder on the virtual PC and judges it by the video
 * stores, window moves and palette uploads in the trace. decode() resets the machine, puts the
 * stream into memory, runs the decoder and reads the trace back, so no case sees the stores of the
 * one before. The cases go from single codes over window boundaries and the palette to a full
 * screen and the embedded picture.
 */
#include "display/picture_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assets/assets.h"
#include "platform/host/machine.h"
#include "tests/display/video_trace.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t STREAM_SEGMENT = 0x3000;

video_trace::Trace decode(const Bytes& stream)
{
    host::reset_machine();
    std::copy(stream.begin(), stream.end(), host::machine().memory.begin() + STREAM_SEGMENT * 16);
    // The size tells the decoder where the block ends, which is what stops it when a stream has no
    // marker.
    decode_picture(STREAM_SEGMENT, static_cast<uint32_t>(stream.size()));
    return video_trace::read();
}

Bytes stored_values(const video_trace::Trace& m)
{
    Bytes values;
    for (const video_trace::Store& s : m.stores) {
        values.push_back(s.value);
    }
    return values;
}

// Codes for n pixels of one value below 0xC0, as runs of 63 and single codes.
Bytes fill(uint32_t n, uint8_t value)
{
    Bytes codes;
    // 0xFF is a run of 63, the longest there is. For n = 65,526 this gives 1,040 runs and 6 single
    // codes. The value must not be 0x64, because two single codes of it would form the end marker.
    for (; n >= 63; n -= 63) {
        codes.insert(codes.end(), {0xFF, value});
    }
    codes.insert(codes.end(), n, value);
    return codes;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes MARKER = {0x64, 0x64};

TEST(DecodePicture, CodeTable)
{
    struct Case {
        const char* what;
        Bytes stream;
        Bytes pixels;
        // Whether one palette upload is expected. The marker alone decides this: the streams in
        // the table end right behind it, and the upload still takes place.
        bool palette;
    };
    // 0x64 is the marker only when a second 0x64 follows as a code; otherwise it is a pixel. In C3
    // 64 64 64 the first 0x64 is the value of the run, so the marker is the last two bytes. A run
    // code cut off by the block's end stores nothing.
    const Case cases[] = {
        {"0x64 then another code", {0x64, 0x91, 0x05, 0x64, 0x64}, {0x64, 0x91, 0x05}, true},
        {"0x64 then a run",
         {0x64, 0xC6, 0x7F, 0x64, 0x64},
         {0x64, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F},
         true},
        {"run of value 0x64, then a code",
         {0xC3, 0x64, 0x05, 0x64, 0x64},
         {0x64, 0x64, 0x64, 0x05},
         true},
        {"run of value 0x64, then the marker", {0xC3, 0x64, 0x64, 0x64}, {0x64, 0x64, 0x64}, true},
        {"run of one", {0xC1, 0xE0, 0x64, 0x64}, {0xE0}, true},
        {"plain codes up to 0xBF",
         {0x00, 0x63, 0x65, 0xBF, 0x64, 0x64},
         {0x00, 0x63, 0x65, 0xBF},
         true},
        {"marker only", {0x64, 0x64}, {}, true},
        {"run of zero stores nothing", {0xC0, 0x33, 0x07, 0x64, 0x64}, {0x07}, true},
        {"no marker: ends at the block's end", {0x05, 0x06}, {0x05, 0x06}, false},
        {"lone 0x64 at the end", {0x05, 0x64}, {0x05, 0x64}, false},
        {"ends inside a run code", {0x05, 0xC5}, {0x05}, false},
        {"empty block", {}, {}, false},
    };
    for (const Case& c : cases) {
        const video_trace::Trace m = decode(c.stream);
        EXPECT_EQ(stored_values(m), c.pixels) << c.what;
        EXPECT_EQ(m.uploads.size(), c.palette ? 1u : 0u) << c.what;
        EXPECT_TRUE(m.window_moves.empty()) << c.what;
        for (size_t i = 0; i < m.stores.size(); ++i) {
            EXPECT_EQ(m.stores[i].linear, i) << c.what;
        }
    }
}

// 0xD4 is 0xC0 + 20, and the run begins at pixel 65,526, ten short of the boundary. Ten pixels go
// through window 0, then the window moves, and the other ten start at offset 0 of window 1.
TEST(DecodePicture, RunAcrossAWindowBoundaryIsSplit)
{
    // A run of 20.
    const video_trace::Trace m = decode(fill(65526, 0x11) + Bytes{0xD4, 0x2A} + MARKER);
    ASSERT_EQ(m.stores.size(), 65546u);
    ASSERT_EQ(m.window_moves.size(), 1u);
    EXPECT_EQ(m.window_moves[0].position, 1);
    EXPECT_EQ(m.window_moves[0].stores, 65536u);  // right after the tenth pixel of the run
    for (uint32_t i = 65526; i < 65546; ++i) {
        EXPECT_EQ(m.stores[i].linear, i);
        EXPECT_EQ(m.stores[i].value, 0x2A);
    }
}

// The move is tied to the offset wrapping to 0 and not to the next pixel, so it happens even
// though no pixel follows.
TEST(DecodePicture, WindowMovesAfterTheLastOffsetRightBeforeTheMarker)
{
    const video_trace::Trace m = decode(fill(65536, 0x11) + MARKER);
    ASSERT_EQ(m.window_moves.size(), 1u);
    EXPECT_EQ(m.window_moves[0].position, 1);
    EXPECT_EQ(m.window_moves[0].stores, 65536u);
    EXPECT_EQ(m.uploads.size(), 1u);
}

TEST(DecodePicture, PaletteIsShiftedRightByTwoAndUploadedOnce)
{
    Bytes palette(768, 0x80);
    const Bytes components = {255, 252, 251, 4, 3};
    std::copy(components.begin(), components.end(), palette.begin());
    const video_trace::Trace m = decode(fill(12, 0x01) + MARKER + palette);
    ASSERT_EQ(m.uploads.size(), 1u);
    // 8-bit components become 6-bit ones by dropping two bits: 255 and 252 both give 63, 251 gives
    // 62, 4 gives 1, 3 gives 0 and the filler 0x80 gives 0x20.
    const Bytes expected = {63, 63, 62, 1, 0, 0x20};
    EXPECT_EQ(Bytes(m.uploads[0].rgb, m.uploads[0].rgb + 6), expected);
    EXPECT_EQ(m.uploads[0].rgb[767], 0x20);
}

TEST(DecodePicture, FullScreenMovesFourTimesAndLongerStreamsStopAtTheScreensEnd)
{
    // With 1 and 70,000 there are codes left over when the screen is full. 70,000 is more than a
    // whole window, so a decoder that kept storing would move the window a fifth time. The surplus
    // must be passed over up to the marker, as the palette behind it is still expected.
    for (uint32_t extra : {0u, 1u, 70000u}) {
        const video_trace::Trace m =
            decode(fill(SCREEN_PIXELS + extra, 0x22) + MARKER + Bytes(768, 0x40));
        ASSERT_EQ(m.stores.size(), SCREEN_PIXELS) << extra;
        EXPECT_EQ(m.stores.back().linear, SCREEN_PIXELS - 1) << extra;
        ASSERT_EQ(m.window_moves.size(), 4u) << extra;
        for (uint16_t k = 0; k < 4; ++k) {
            EXPECT_EQ(m.window_moves[k].position, k + 1);
            EXPECT_EQ(m.window_moves[k].stores, 65536u * (k + 1));
        }
        ASSERT_EQ(m.uploads.size(), 1u) << extra;
        EXPECT_EQ(m.uploads[0].rgb[0], 0x10) << extra;
    }
}

TEST(ShowPicture, DecodesTheEmbeddedStreamAndItsPalette)
{
    host::reset_machine();
    // show_picture() takes no arguments, so the stream has to be in far memory before the call.
    host::load_far_block(PictureStream, PICTURE_STREAM_SIZE);
    show_picture();
    const video_trace::Trace m = video_trace::read();
    EXPECT_EQ(m.stores.size(), SCREEN_PIXELS);
    EXPECT_EQ(m.window_moves.size(), 4u);
    ASSERT_EQ(m.uploads.size(), 1u);
    // The palette is the last 768 bytes of the stream, in 8-bit components.
    const uint8_t* palette = PictureStream + PICTURE_STREAM_SIZE - 768;
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(m.uploads[0].rgb[i], palette[i] >> 2) << i;
    }
}

}  // namespace
