// picture OUTPUT.bin TEXT_FONT.bin: draws the scene, codes it and prints the stream's figures.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/picture/scene.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture OUTPUT.bin TEXT_FONT.bin\n");
        return 2;
    }
    std::ifstream font_in(argv[2], std::ios::binary);
    const std::vector<char> font_bytes((std::istreambuf_iterator<char>(font_in)),
                                       std::istreambuf_iterator<char>());
    Font font{};
    if (font_bytes.size() != font.size()) {
        std::fprintf(stderr, "picture: %s is not a 4,096-byte font\n", argv[2]);
        return 1;
    }
    std::copy(font_bytes.begin(), font_bytes.end(), font.begin());
    const Picture picture = draw_scene(font);
    StreamFigures f;
    const std::vector<uint8_t> stream = encode_picture(picture.pixels, picture.palette, &f);
    if (stream.size() > PICTURE_STREAM_LIMIT) {
        std::fprintf(stderr, "picture: the stream is %zu bytes, over the limit of %zu\n",
                     stream.size(), PICTURE_STREAM_LIMIT);
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), long(stream.size()));
    if (!out) {
        std::fprintf(stderr, "picture: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("picture stream: %zu bytes (codes %zu, marker, palette 768)\n", f.block_bytes,
                f.code_bytes);
    std::printf("  runs %d (%d of count 1, %d of value 0x64, %d across a 64 KiB boundary)\n",
                f.runs, f.single_runs, f.runs_of_0x64, f.window_crossing_runs);
    std::printf("  one-byte codes %d (%d of them 0x64, %d of those followed by a run)\n",
                f.one_byte_codes, f.codes_0x64, f.codes_0x64_then_run);
    return 0;
}
