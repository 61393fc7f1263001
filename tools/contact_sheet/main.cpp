// contact_sheet BLOCKS_DIR OUTPUT_DIR: PNGs of the visual blocks as a viewer sees them: both
// fonts at twice their size (the ROM font when the folder has it: a kit's has not), the credits
// screen, the picture, the glyph sheet on its palette with the rows outside its cells marked,
// and each greetings page typed into the picture's box.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/host/png.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/message_text.h"
#include "platform/host/program/output_file.h"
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

constexpr size_t FONT_BYTES = 4096;

// The block file, of exactly `exact` bytes, or at most `most`.
bool read_block(const std::string& blocks, const std::string& name, size_t exact, size_t most,
                std::vector<uint8_t>& bytes, std::string& error)
{
    const std::string path = blocks + "/" + name;
    const program::InputKind kind = {"the block", exact ? exact : most};
    if (!program::read_input(path, kind, bytes, error)) {
        return false;
    }
    if (exact && bytes.size() != exact) {
        error = program::printable(path) + ": " + program::grouped(bytes.size()) +
                " bytes; the block is " + program::grouped(exact);
        return false;
    }
    return true;
}

bool write_png(const std::string& path, const Image& image, std::string& error)
{
    return program::write_output(path, host::png_bytes(image.width, image.height, image.rgb),
                                 error);
}

// A folder that is there, for the sheets.
bool check_folder(const std::string& path, std::string& error)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        error = "no folder " + program::printable(path);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = program::printable(path) + " is not a folder";
        return false;
    }
    return true;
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
            // A message too long for the screen is cut at its edges.
            const bool on_screen = row < 25 && column < 80;
            for (int y = 0; y < 16 && on_screen; ++y) {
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

// The greetings pages, typed over each other as the writer does, the box and its frame shown
// at 2x; false when the text runs past the picture.
bool type_pages(const std::vector<uint8_t>& text, const std::vector<uint8_t>& sheet,
                const DecodedPicture& picture, Image& pages)
{
    constexpr int CROP_X = 396, CROP_Y = 178, CROP_W = 244, CROP_H = 90;
    Pixels screen = picture.pixels;
    int page = 0;
    size_t pen = size_t(BOX_TOP) * PICTURE_WIDTH + BOX_LEFT;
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
            pen = size_t(BOX_TOP) * PICTURE_WIDTH + BOX_LEFT;
        } else if (code >= 0x20 && code <= 0x7F) {
            if (pen + 17 * PICTURE_WIDTH + 10 > screen.size()) {
                return false;
            }
            for (int row = 0; row < 18; ++row) {
                for (int col = 0; col < 10; ++col) {
                    screen[pen + size_t(row) * PICTURE_WIDTH + col] =
                        sheet[size_t(cell_offset(code) + row * SHEET_WIDTH + col)];
                }
            }
            pen += 10;
        }
    }
    return true;
}

int make_sheets(const std::string& blocks, const std::string& out_dir)
{
    std::string error;
    if (!check_folder(blocks, error) || !check_folder(out_dir, error)) {
        return program::fail(error);
    }
    std::vector<uint8_t> stream, sheet, text, text_font, rom_font, message;
    // The ROM font is the host machine's, not one of the show's six blocks.
    struct stat rom_font_file;
    const bool has_rom_font = stat((blocks + "/rom_font.bin").c_str(), &rom_font_file) == 0;
    DecodedPicture picture;
    if (!read_block(blocks, "picture_stream.bin", 0, PICTURE_BLOCK_LIMIT, stream, error) ||
        !read_block(blocks, "glyph_sheet.bin", SHEET_BYTES, 0, sheet, error) ||
        !read_block(blocks, "greetings_text.bin", 0, 64 << 10, text, error) ||
        !read_block(blocks, "text_font.bin", FONT_BYTES, 0, text_font, error) ||
        (has_rom_font && !read_block(blocks, "rom_font.bin", FONT_BYTES, 0, rom_font, error)) ||
        !read_block(blocks, "credits_message.bin", 0, 4 << 10, message, error)) {
        return program::fail(error);
    }
    if (!decode_picture(stream, picture) || picture.pixels.size() != size_t(PICTURE_PIXELS)) {
        return program::fail(program::printable(blocks) +
                             "/picture_stream.bin: not a picture stream (the codes are broken)");
    }
    Image pages(244 * 2, 90 * 2 * 8, 0);
    if (!type_pages(text, sheet, picture, pages)) {
        return program::fail(program::printable(blocks) +
                             "/greetings_text.bin: a line runs past the picture");
    }
    const std::string out = out_dir + "/";
    const bool ok =
        write_png(out + "text_font.png", font_sheet(text_font), error) &&
        (!has_rom_font || write_png(out + "rom_font.png", font_sheet(rom_font), error)) &&
        write_png(out + "credits.png", credits_screen(text_font, message), error) &&
        write_png(out + "picture.png",
                  indexed(picture.pixels, PICTURE_WIDTH, PICTURE_HEIGHT, picture.palette, 1),
                  error) &&
        write_png(out + "glyph_sheet.png", glyph_sheet(sheet, picture.palette), error) &&
        write_png(out + "greetings.png", pages, error);
    return ok ? 0 : program::fail(error);
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{
        "PNGs of the visual blocks as a viewer sees them: both fonts at twice their size, the "
        "credits screen, the picture, the glyph sheet on its palette with the rows outside its "
        "cells marked, and each greetings page typed into the picture's box.",
        "contact_sheet"};
    std::string blocks, out_dir;
    app.add_option("BLOCKS_DIR", blocks, "the folder of the blocks")->required();
    app.add_option("OUTPUT_DIR", out_dir, "the folder the PNGs go to")->required();
    return program::run(app, argc, argv, [&] { return make_sheets(blocks, out_dir); });
}
