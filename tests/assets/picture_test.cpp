/*
 * Draws the scene with the committed font, encodes it, compares the result byte for byte with the
 * committed block and decodes that block again, so that encoder, decoder and data file hold each
 * other in place. Smaller tests then fix the coding rules on flat pictures, where a few differing
 * pixels decide the first codes of the stream. A decoded picture reports where its end marker
 * lies, which lets the tests check the place of the palette behind it.
 */
#include "tools/picture/picture_stream.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/assets/block_files.h"
#include "tools/glyphsheet/sheet_colours.h"
#include "tools/picture/scene.h"

namespace {

// The copy is bounded by the block's length, so the file must not hold more than a Font; a shorter
// one leaves the remaining bytes zero.
Font committed_text_font()
{
    const std::vector<uint8_t> block = read_block("text_font.bin");
    Font font{};
    std::copy(block.begin(), block.end(), font.begin());
    return font;
}

Pixels flat(uint8_t colour)
{
    return Pixels(PICTURE_PIXELS, colour);
}

}  // namespace

TEST(PictureStream, CommittedBlockDecodesToTheSceneAndIsRebuiltFromIt)
{
    const Picture scene = draw_scene(committed_text_font());
    StreamFigures f;
    const std::vector<uint8_t> built = encode_picture(scene.pixels, scene.palette, &f);
    const std::vector<uint8_t> block = read_block("picture_stream.bin");
    std::printf(
        "picture stream: %zu bytes, codes %zu, runs %d (%d of count 1), one-byte codes %d\n",
        f.block_bytes, f.code_bytes, f.runs, f.single_runs, f.one_byte_codes);
    std::printf(
        "  0x64: %d one-byte codes (%d followed by a run), %d runs; %d runs across 64 KiB\n",
        f.codes_0x64, f.codes_0x64_then_run, f.runs_of_0x64, f.window_crossing_runs);
    EXPECT_EQ(built, block);
    ASSERT_LE(block.size(), PICTURE_BLOCK_LIMIT);

    DecodedPicture decoded;
    ASSERT_TRUE(decode_picture(block, decoded));
    ASSERT_EQ(decoded.pixels.size(), size_t(PICTURE_PIXELS));
    EXPECT_EQ(decoded.pixels, scene.pixels);
    EXPECT_EQ(decoded.palette, scene.palette);
    // The marker takes two bytes and the palette 256 colours of three, so nothing may follow the
    // palette.
    EXPECT_EQ(decoded.marker_at + 2 + 768, block.size());

    // The stream holds every kind of code the decoder has to get right.
    EXPECT_GT(f.codes_0x64, 0);
    EXPECT_GT(f.codes_0x64_then_run, 0);
    EXPECT_GT(f.runs_of_0x64, 0);
    EXPECT_EQ(f.window_crossing_runs, 4);
}

TEST(PictureStream, BoxIsWhiteAndThePaletteHoldsTheSheetGreys)
{
    const Picture scene = draw_scene(committed_text_font());
    // BOX_BOTTOM and BOX_RIGHT belong to the box, hence <= in both loops.
    for (int y = BOX_TOP; y <= BOX_BOTTOM; ++y) {
        for (int x = BOX_LEFT; x <= BOX_RIGHT; ++x) {
            ASSERT_EQ(scene.pixels[size_t(y) * PICTURE_WIDTH + x], BOX_COLOUR) << x << "," << y;
        }
    }
    // Components are 8-bit here, so white is 255 and not 63 as in the DAC.
    EXPECT_EQ(scene.palette[BOX_COLOUR * 3], 255);
    EXPECT_EQ(scene.palette[BOX_COLOUR * 3 + 1], 255);
    EXPECT_EQ(scene.palette[BOX_COLOUR * 3 + 2], 255);
    for (int level = 1; level <= SHEET_INK_LEVELS; ++level) {
        const Rgb c = sheet_ink_rgb(level);
        // Levels count from 1, so level 1 sits at SHEET_INK_FIRST itself; the factor 3 turns a
        // colour index into the offset of its red byte.
        const size_t at = size_t(SHEET_INK_FIRST + level - 1) * 3;
        EXPECT_EQ(scene.palette[at], c.r);
        EXPECT_EQ(scene.palette[at + 1], c.g);
        EXPECT_EQ(scene.palette[at + 2], c.b);
    }
}

// A run code is 0xC0 plus a count of up to 63, followed by the value. 64 pixels of 0x10 therefore
// give 0xFF 0x10 and one plain 0x10, and a lone 0xE0, which would itself read as a run code, needs
// a run of one: 0xC1 0xE0. Just the start of the stream is compared; the round trip covers the
// rest.
TEST(PictureStream, CodesFollowTheRules)
{
    // Small patterns on a flat picture, each with the bytes it must code to.
    const struct {
        const char* what;
        int at;  // linear position of the first pixel
        std::vector<uint8_t> pixels;
        uint8_t ground;
        std::vector<uint8_t> expected;  // the first codes of the row holding the pattern
    } cases[] = {
        {"a lone 0x64 before a run", 0, {0x64}, 0x10, {0x64, 0xFF, 0x10}},
        {"a lone 0x64 before a lone pixel", 0, {0x64, 0x11, 0x64}, 0x10, {0x64, 0x11, 0x64, 0xFF}},
        {"a run of 0x64", 0, {0x64, 0x64, 0x64}, 0x10, {0xC3, 0x64, 0xFF, 0x10}},
        {"a lone pixel 0xC0 or above", 0, {0xE0, 0x10}, 0x33, {0xC1, 0xE0, 0x10, 0xFF, 0x33}},
        {"64 pixels alike", 0, std::vector<uint8_t>(64, 0x10), 0x20, {0xFF, 0x10, 0x10, 0xFF}},
    };
    for (const auto& c : cases) {
        Pixels pixels = flat(c.ground);
        std::copy(c.pixels.begin(), c.pixels.end(), pixels.begin() + c.at);
        const std::vector<uint8_t> stream = encode_picture(pixels, Palette8{});
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), stream.begin())) << c.what;
        DecodedPicture decoded;
        ASSERT_TRUE(decode_picture(stream, decoded)) << c.what;
        EXPECT_EQ(decoded.pixels, pixels) << c.what;
    }
}

TEST(PictureStream, ALone0x64NeverMeetsAnother0x64)
{
    // A row ending in a lone 0x64 before a row starting with one, and the last pixel a lone 0x64:
    // written as one-byte codes they would read as end markers.
    Pixels pixels = flat(0x10);
    pixels[PICTURE_WIDTH - 1] = 0x64;
    pixels[PICTURE_WIDTH] = 0x64;
    pixels[PICTURE_PIXELS - 1] = 0x64;
    Palette8 palette{};
    // With 0x64 in every palette byte, the bytes after the marker look like more markers, so an
    // end found one byte early or late would go unnoticed without the check of marker_at.
    palette.fill(0x64);
    const std::vector<uint8_t> stream = encode_picture(pixels, palette);
    DecodedPicture decoded;
    ASSERT_TRUE(decode_picture(stream, decoded));
    EXPECT_EQ(decoded.pixels, pixels);
    EXPECT_EQ(decoded.marker_at, stream.size() - 770);
    EXPECT_EQ(stream[stream.size() - 772], 0xC1);  // the last pixel as a run
}
