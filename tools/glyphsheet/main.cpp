// glyphsheet OUTPUT [FONT.ttf]: renders the glyph sheet block.
#include <cstdio>
#include <exception>
#include <fstream>

#include "tools/glyphsheet/glyph_sheet.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: glyphsheet OUTPUT.bin [FONT.ttf]\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> sheet = build_glyph_sheet(argc == 3 ? argv[2] : SHEET_FONT_PATH);
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(sheet.data()), sheet.size());
        if (!out) {
            std::fprintf(stderr, "glyphsheet: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "glyphsheet: %s\n", e.what());
        return 1;
    }
    return 0;
}
