#include "tools/picture/picture_image.h"

#include <libimagequant.h>
#include <omp.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>

#include "tools/glyphsheet/sheet_colours.h"

namespace {

constexpr uint8_t FIRST_RUN_VALUE = PICTURE_RUN_CODE;  // values from here on always take a run code
constexpr uint8_t WHITE_NEAR = 250;  // a box pixel at least this light on every channel

bool in_box(int x, int y)
{
    return x >= BOX_LEFT && x <= BOX_RIGHT && y >= BOX_TOP && y <= BOX_BOTTOM;
}

std::vector<Rgb> reserved_colours()
{
    std::vector<Rgb> colours{{255, 255, 255}};
    for (int level = 1; level <= SHEET_INK_LEVELS; ++level) {
        colours.push_back(sheet_ink_rgb(level));
    }
    return colours;
}

struct LiqFree {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

}  // namespace

ImageRgba read_png(const std::string& path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        throw std::runtime_error(path + ": " + png.message);
    }
    png.format = PNG_FORMAT_RGBA;
    ImageRgba image;
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        throw std::runtime_error(path + ": " + message);
    }
    return image;
}

int box_pixels_painted(const ImageRgba& image)
{
    int painted = 0;
    for (int y = BOX_TOP; y <= BOX_BOTTOM; ++y) {
        for (int x = BOX_LEFT; x <= BOX_RIGHT; ++x) {
            const uint8_t* p = &image.rgba[(size_t(y) * PICTURE_WIDTH + x) * 4];
            painted += p[0] < WHITE_NEAR || p[1] < WHITE_NEAR || p[2] < WHITE_NEAR;
        }
    }
    return painted;
}

Picture quantise_picture(const ImageRgba& image, const QuantiseChoice& choice)
{
    // Transparent parts show what is under them: black, as on the screen before the picture.
    std::vector<uint8_t> rgba(image.rgba);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            uint8_t* p = &rgba[(size_t(y) * PICTURE_WIDTH + x) * 4];
            for (int c = 0; c < 3; ++c) {
                p[c] = in_box(x, y) ? 255 : uint8_t(p[c] * p[3] / 255);
            }
            p[3] = 255;
        }
    }
    // libimagequant's OpenMP threads: one, which gives the same picture on any machine and
    // was five times quicker than a thread for each core on a busy one.
    omp_set_num_threads(1);
    const std::vector<Rgb> reserved = reserved_colours();
    std::unique_ptr<liq_attr, LiqFree> attr(liq_attr_create());
    std::unique_ptr<liq_image, LiqFree> input(
        liq_image_create_rgba(attr.get(), rgba.data(), PICTURE_WIDTH, PICTURE_HEIGHT, 0));
    liq_result* quantised = nullptr;
    bool ok =
        input && liq_set_max_colors(attr.get(), choice.colours + int(reserved.size())) == LIQ_OK;
    for (const Rgb& c : reserved) {
        ok = ok && liq_image_add_fixed_color(input.get(), {c.r, c.g, c.b, 255}) == LIQ_OK;
    }
    ok = ok && liq_image_quantize(input.get(), attr.get(), &quantised) == LIQ_OK;
    std::unique_ptr<liq_result, LiqFree> result(quantised);
    Pixels remapped(PICTURE_PIXELS);
    ok = ok && liq_set_dithering_level(result.get(), float(choice.dithering)) == LIQ_OK &&
         liq_write_remapped_image(result.get(), input.get(), remapped.data(), remapped.size()) ==
             LIQ_OK;
    if (!ok) {
        throw std::runtime_error("libimagequant could not quantise the picture");
    }
    const liq_palette* liq = liq_get_palette(result.get());

    // Where each of libimagequant's colours goes in our palette: the reserved ones to their
    // entries, the rest by how often they stand alone in a row, where a value of 0xC0 or more
    // costs a byte more.
    const int count = int(liq->count);
    std::vector<int> target(size_t(count), -1);
    for (size_t r = 0; r < reserved.size(); ++r) {
        for (int i = 0; i < count; ++i) {
            const liq_color& c = liq->entries[i];
            if (target[size_t(i)] < 0 && c.r == reserved[r].r && c.g == reserved[r].g &&
                c.b == reserved[r].b) {
                target[size_t(i)] = r == 0 ? SHEET_BACKGROUND : SHEET_INK_FIRST + int(r) - 1;
                break;
            }
        }
    }
    std::vector<int> alone(size_t(count), 0);
    for (size_t i = 0; i < remapped.size(); ++i) {
        const int x = int(i % PICTURE_WIDTH);
        const bool left = x > 0 && remapped[i - 1] == remapped[i];
        const bool right = x + 1 < PICTURE_WIDTH && remapped[i + 1] == remapped[i];
        alone[remapped[i]] += !left && !right;
    }
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return alone[size_t(a)] > alone[size_t(b)]; });
    // Free entries, the one-byte values first and 0x64 (the end marker's byte, which a lone
    // pixel of it next to another cannot use) last among them.
    std::vector<int> free_entries;
    for (int v = 0; v < 256; ++v) {
        const bool reserved_entry =
            v == SHEET_BACKGROUND ||
            (v >= SHEET_INK_FIRST && v < SHEET_INK_FIRST + SHEET_INK_LEVELS);
        if (!reserved_entry && v != PICTURE_END_MARK && v < FIRST_RUN_VALUE) {
            free_entries.push_back(v);
        }
    }
    free_entries.push_back(PICTURE_END_MARK);
    for (int v = FIRST_RUN_VALUE; v < 256; ++v) {
        free_entries.push_back(v);
    }
    size_t next = 0;
    for (int i : order) {
        if (target[size_t(i)] < 0) {
            if (next == free_entries.size()) {
                throw std::runtime_error("libimagequant made more colours than were asked for");
            }
            target[size_t(i)] = free_entries[next++];
        }
    }

    Picture picture{Pixels(PICTURE_PIXELS), Palette8{}};
    for (int i = 0; i < count; ++i) {
        const liq_color& c = liq->entries[i];
        uint8_t* entry = &picture.palette[size_t(target[size_t(i)]) * 3];
        entry[0] = c.r;
        entry[1] = c.g;
        entry[2] = c.b;
    }
    for (size_t r = 0; r < reserved.size(); ++r) {
        uint8_t* entry =
            &picture.palette[size_t(r == 0 ? SHEET_BACKGROUND : SHEET_INK_FIRST + int(r) - 1) * 3];
        entry[0] = reserved[r].r;
        entry[1] = reserved[r].g;
        entry[2] = reserved[r].b;
    }
    for (size_t i = 0; i < remapped.size(); ++i) {
        const int x = int(i % PICTURE_WIDTH), y = int(i / PICTURE_WIDTH);
        // Dithering may carry a neighbour's error into the box; it stays plain white.
        picture.pixels[i] = in_box(x, y) ? SHEET_BACKGROUND : uint8_t(target[remapped[i]]);
    }
    return picture;
}
