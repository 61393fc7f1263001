// contact_sheet BLOCKS_DIR OUTPUT_DIR: PNGs of the visual blocks as a viewer sees them: both
// fonts at twice their size, the credits screen, the picture, the glyph sheet on its palette
// with the rows outside its cells marked, and each greetings page typed into the picture's box.
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/glyphsheet/glyph_sheet.h"
#include "tools/glyphsheet/sheet_colours.h"
#include "tools/picture/picture_stream.h"
#include "tools/picture/scene.h"

namespace {

struct Image {
    int width, height;
    std::vector<uint8_t> rgb;
    Image(int w, int h, uint8_t grey) : width(w), height(h), rgb(size_t(w) * h * 3, grey) {}
    void set(int x, int y, const uint8_t* c)
    {
        for (int i = 0; i < 3; ++i) {
            rgb[(size_t(y) * width + x) * 3 + i] = c[i];
        }
    }
};

std::vector<uint8_t> read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_png(const std::string& path, const Image& image)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.rgb.data() + size_t(y) * image.width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// 16 x 16 glyphs at 2x, one pixel of grid between them, light grey on black like a VGA screen.
Image font_sheet(const std::vector<uint8_t>& font)
{
    constexpr int CW = 8 * 2 + 2, CH = 16 * 2 + 2;
    Image image(16 * CW + 2, 16 * CH + 2, 40);
    const uint8_t ink[3] = {220, 220, 220}, paper[3] = {0, 0, 0};
    for (int code = 0; code < 256; ++code) {
        const int ox = 2 + code % 16 * CW, oy = 2 + code / 16 * CH;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool on = font[size_t(code) * 16 + y / 2] & (0x80 >> (x / 2));
                image.set(ox + x, oy + y, on ? ink : paper);
            }
        }
    }
    return image;
}

// The credits as the text screen shows them: 80 x 25 cells of 8 x 16, light grey on black,
// the message placed at row 10, column 20 and printed as DOS prints it (LF, CR, TAB to 8).
Image credits_screen(const std::vector<uint8_t>& font, const std::vector<uint8_t>& message)
{
    Image image(640, 400, 0);
    const uint8_t ink[3] = {170, 170, 170};
    int row = 10, column = 20;
    for (uint8_t c : message) {
        if (c == '$') {
            break;
        }
        if (c == '\n') {
            ++row;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\t') {
            column = (column / 8 + 1) * 8;
        } else {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 8; ++x) {
                    if (font[size_t(c) * 16 + y] & (0x80 >> x)) {
                        image.set(column * 8 + x, row * 16 + y, ink);
                    }
                }
            }
            ++column;
        }
    }
    return image;
}

Image indexed(const Pixels& pixels, int width, int height, const Palette8& palette, int scale)
{
    Image image(width * scale, height * scale, 0);
    for (int y = 0; y < height * scale; ++y) {
        for (int x = 0; x < width * scale; ++x) {
            image.set(x, y, &palette[pixels[size_t(y / scale) * width + x / scale] * 3]);
        }
    }
    return image;
}

// The glyph sheet at 3x as the writer cuts it: the background of the rows that belong to no
// cell (18, 37, 56 onward) is pale red, so ink that a glyph would lose there stands out.
Image glyph_sheet(const std::vector<uint8_t>& sheet, const Palette8& palette)
{
    constexpr int ROWS = 61, SCALE = 3;
    Image image = indexed(Pixels(sheet.begin(), sheet.begin() + ROWS * SHEET_WIDTH), SHEET_WIDTH,
                          ROWS, palette, SCALE);
    const uint8_t spare[3] = {255, 200, 200};
    for (int row = 0; row < ROWS; ++row) {
        if (row < 3 * BAND_PITCH_ROWS && row % BAND_PITCH_ROWS < CELL_HEIGHT) {
            continue;
        }
        for (int x = 0; x < SHEET_WIDTH; ++x) {
            if (sheet[size_t(row) * SHEET_WIDTH + x] != SHEET_BACKGROUND) {
                continue;
            }
            for (int i = 0; i < SCALE * SCALE; ++i) {
                image.set(x * SCALE + i % SCALE, row * SCALE + i / SCALE, spare);
            }
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: contact_sheet BLOCKS_DIR OUTPUT_DIR\n");
        return 2;
    }
    const std::string blocks = argv[1], out = std::string(argv[2]) + "/";
    DecodedPicture picture;
    const std::vector<uint8_t> sheet = read(blocks + "/glyph_sheet.bin");
    const std::vector<uint8_t> text = read(blocks + "/greetings_text.bin");
    if (!decode_picture(read(blocks + "/picture_stream.bin"), picture) ||
        picture.pixels.size() != size_t(PICTURE_PIXELS) || sheet.size() != size_t(SHEET_BYTES)) {
        std::fprintf(stderr, "contact_sheet: the picture or the sheet in %s is broken\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (const char* name : {"text_font", "rom_font"}) {
        const std::vector<uint8_t> font = read(blocks + "/" + name + ".bin");
        ok = ok && font.size() == 4096 && write_png(out + name + ".png", font_sheet(font));
    }
    const std::vector<uint8_t> font = read(blocks + "/text_font.bin");
    ok =
        ok && font.size() == 4096 &&
        write_png(out + "credits.png", credits_screen(font, read(blocks + "/credits_message.bin")));
    ok = ok && write_png(out + "picture.png", indexed(picture.pixels, PICTURE_WIDTH, PICTURE_HEIGHT,
                                                      picture.palette, 1));
    ok = ok && write_png(out + "glyph_sheet.png", glyph_sheet(sheet, picture.palette));
    // The pages: typed over each other as the writer does, the box and its frame shown at 2x.
    constexpr int CROP_X = 396, CROP_Y = 178, CROP_W = 244, CROP_H = 90;
    Image pages(CROP_W * 2, CROP_H * 2 * 8, 0);
    Pixels screen = picture.pixels;
    int page = 0, pen = BOX_TOP * PICTURE_WIDTH + BOX_LEFT;
    for (uint8_t code : text) {
        if (code == 1) {
            pen += 18 * PICTURE_WIDTH - 220;
        } else if (code == 2 || code == 3) {
            for (int y = 0; y < CROP_H * 2 && page < 8; ++y) {
                for (int x = 0; x < CROP_W * 2; ++x) {
                    const uint8_t v =
                        screen[size_t(CROP_Y + y / 2) * PICTURE_WIDTH + CROP_X + x / 2];
                    pages.set(x, page * CROP_H * 2 + y, &picture.palette[v * 3]);
                }
            }
            ++page;
            pen = BOX_TOP * PICTURE_WIDTH + BOX_LEFT;
        } else if (code >= 0x20 && code <= 0x7F) {
            for (int row = 0; row < 18; ++row) {
                for (int col = 0; col < 10; ++col) {
                    screen[size_t(pen + row * PICTURE_WIDTH + col)] =
                        sheet[size_t(cell_offset(code) + row * SHEET_WIDTH + col)];
                }
            }
            pen += 10;
        }
    }
    ok = ok && write_png(out + "greetings.png", pages);
    if (!ok) {
        std::fprintf(stderr, "contact_sheet: cannot make the sheets in %s\n", argv[2]);
        return 1;
    }
    return 0;
}
