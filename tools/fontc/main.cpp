// fontc [--bold] OUTPUT SOURCE...: builds an 8x16 font table from its text-art sources.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/fontc/font_source.h"

int main(int argc, char** argv)
{
    const bool bold = argc > 1 && std::string(argv[1]) == "--bold";
    argv += bold;
    argc -= bold;
    if (argc < 3) {
        std::fprintf(stderr, "usage: fontc [--bold] OUTPUT.bin SOURCE.txt...\n");
        return 2;
    }
    try {
        const Font font =
            build_font_from_files(std::vector<std::string>(argv + 2, argv + argc), bold);
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(font.data()), font.size());
        if (!out) {
            std::fprintf(stderr, "fontc: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontc: %s\n", e.what());
        return 1;
    }
    return 0;
}
