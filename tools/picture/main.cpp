// picture OUTPUT.bin TEXT_FONT.bin: draws the scene, codes it and prints the stream's figures.
#include <algorithm>
#include <cstdio>

#include "platform/host/program/command_line.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/message_text.h"
#include "platform/host/program/output_file.h"
#include "tools/picture/scene.h"

int main(int argc, char** argv)
{
    CLI::App app{"Draws the scene, codes it as the picture stream block and prints its figures.",
                 "picture"};
    std::string output, font_path;
    app.add_option("OUTPUT", output, "the picture stream to write")->required();
    app.add_option("TEXT_FONT", font_path, "the text font block (4,096 bytes)")->required();
    return program::run(app, argc, argv, [&] {
        Font font{};
        const program::InputKind font_kind = {"a font", font.size()};
        std::vector<uint8_t> font_bytes;
        std::string error;
        if (!program::read_input(font_path, font_kind, font_bytes, error)) {
            return program::fail(error);
        }
        // The copy below fills a fixed array and takes its length from the file's bytes, so the
        // size must match exactly: a longer file would write past the end of the array, a shorter
        // one would leave the last glyphs blank.
        if (font_bytes.size() != font.size()) {
            return program::fail(program::printable(font_path) + ": " +
                                 program::grouped(font_bytes.size()) +
                                 " bytes; a font is 4,096 (256 glyphs of 16 rows)");
        }
        std::copy(font_bytes.begin(), font_bytes.end(), font.begin());
        const Picture picture = draw_scene(font);
        StreamFigures f;
        const std::vector<uint8_t> stream = encode_picture(picture.pixels, picture.palette, &f);
        // Checked before the output is written, so a stream over the limit ends the program
        // without touching the output file.
        if (stream.size() > PICTURE_BLOCK_LIMIT) {
            return program::fail("the stream is " + program::grouped(stream.size()) +
                                 " bytes, over the limit of " +
                                 program::grouped(PICTURE_BLOCK_LIMIT));
        }
        if (!program::write_output(output, stream, error)) {
            return program::fail(error);
        }
        // The block is the codes, two marker bytes and the palette: 100,000 bytes of codes make
        // 100,770. The 768 is fixed text, not taken from the figures.
        std::printf("picture stream: %zu bytes (codes %zu, marker, palette 768)\n", f.block_bytes,
                    f.code_bytes);
        // The figures in brackets overlap and need not add up to the runs: a lone 0x64 written as
        // a run counts both as a run of count 1 and as a run of value 0x64.
        std::printf("  runs %d (%d of count 1, %d of value 0x64, %d across a 64 KiB boundary)\n",
                    f.runs, f.single_runs, f.runs_of_0x64, f.window_crossing_runs);
        // These figures are nested, each counted among the one before it.
        std::printf("  one-byte codes %d (%d of them 0x64, %d of those followed by a run)\n",
                    f.one_byte_codes, f.codes_0x64, f.codes_0x64_then_run);
        return 0;
    });
}
