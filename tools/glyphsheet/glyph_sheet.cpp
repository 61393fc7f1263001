#include "tools/glyphsheet/glyph_sheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <stdexcept>

#include "tools/glyphsheet/sheet_colours.h"

const char* const SHEET_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

namespace {

// Pixel size: an em of 18 rows puts the capitals' 13-row height on cell rows 2 to 14 once the
// hinter has snapped it; 16 columns keep the widest letters (M, W) inside 10 columns.
constexpr int EM_ROWS = 18;
constexpr int EM_COLUMNS = 16;
constexpr int BASELINE_ROW = 15;  // the first row below the capitals
constexpr FT_Pos UNDERSCORE_LIFT = 3 * 64;
// Rows 15 to 17 are all a cell has below the baseline; the face's descenders (g, j, p, q, y, |)
// reach a fourth row at this size.
constexpr FT_Pos DESCENT_LIMIT = (CELL_HEIGHT - BASELINE_ROW) * 64;

uint8_t ink_index(int coverage)
{
    const int level = (coverage * SHEET_INK_LEVELS + 127) / 255;
    return level == 0 ? SHEET_BACKGROUND : uint8_t(SHEET_INK_FIRST + level - 1);
}

// Presses the part of the outline below the baseline into the rows the cell has there, so a
// descender keeps its whole shape, a little shorter, instead of losing its last row.
void fit_descender(FT_Outline& outline)
{
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    if (box.yMin >= -DESCENT_LIMIT) {
        return;
    }
    for (int i = 0; i < outline.n_points; ++i) {
        FT_Vector& point = outline.points[i];
        if (point.y < 0) {
            point.y = point.y * DESCENT_LIMIT / -box.yMin;
        }
    }
}

// False when some of the glyph's ink falls outside its cell: the writer copies the cell only.
bool put_glyph(std::vector<uint8_t>& sheet, int code, const FT_Bitmap& bitmap, int left, int top)
{
    const int cell = cell_offset(code);
    for (int y = 0; y < int(bitmap.rows); ++y) {
        for (int x = 0; x < int(bitmap.width); ++x) {
            const int coverage = bitmap.buffer[y * bitmap.pitch + x];
            if (coverage == 0) {
                continue;
            }
            const int row = top + y, column = left + x;
            if (row < 0 || row >= CELL_HEIGHT || column < 0 || column >= CELL_WIDTH) {
                return false;
            }
            sheet[size_t(cell + row * SHEET_WIDTH + column)] = ink_index(coverage);
        }
    }
    return true;
}

// 0x7F: a small right-pointing triangle on the capitals' middle, sampled 8x8 per pixel.
void put_triangle(std::vector<uint8_t>& sheet)
{
    const int cell = cell_offset(0x7F);
    const double x0 = 3, y0 = 5, x1 = 8, ym = 9, y1 = 13;
    for (int row = 0; row < CELL_HEIGHT; ++row) {
        for (int column = 0; column < CELL_WIDTH; ++column) {
            int inside = 0;
            for (int sy = 0; sy < 8; ++sy) {
                for (int sx = 0; sx < 8; ++sx) {
                    const double x = column + (sx + 0.5) / 8, y = row + (sy + 0.5) / 8;
                    const double half = (y1 - y0) / 2 * (x1 - x) / (x1 - x0);
                    inside += x >= x0 && x <= x1 && y >= ym - half && y <= ym + half;
                }
            }
            if (inside > 0) {
                sheet[cell + row * SHEET_WIDTH + column] = ink_index(inside * 255 / 64);
            }
        }
    }
}

}  // namespace

bool sheet_cell_blank(int code)
{
    return code == 0x20 || code == 0x23 || code == 0x25 || code == 0x26 || code == 0x40;
}

std::vector<uint8_t> build_glyph_sheet(const std::string& font_path)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        throw std::runtime_error("FreeType does not start");
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, font_path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error(font_path + ": not a face FreeType can read");
    }
    std::vector<uint8_t> sheet(SHEET_BYTES, SHEET_BACKGROUND);
    std::string fault;
    if (FT_Set_Pixel_Sizes(face, EM_COLUMNS, EM_ROWS) != 0) {
        fault = "size not available";
    }
    for (int code = 0x21; code < 0x7F && fault.empty(); ++code) {
        if (sheet_cell_blank(code)) {
            continue;
        }
        // Light hinting snaps heights to whole rows and leaves widths as drawn.
        if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) {
            fault = "no glyph for code " + std::to_string(code);
            break;
        }
        FT_GlyphSlot slot = face->glyph;
        // Centre the advance in the cell, to a whole pixel so that stems stay where drawn.
        const FT_Pos shift = ((CELL_WIDTH * 64 - slot->advance.x) / 2 + 32) & ~63;
        // The underscore hangs below the descenders; lift it to the cell's last rows.
        FT_Outline_Translate(&slot->outline, shift, code == '_' ? UNDERSCORE_LIFT : 0);
        fit_descender(slot->outline);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) {
            fault = "cannot render code " + std::to_string(code);
            break;
        }
        if (!put_glyph(sheet, code, slot->bitmap, slot->bitmap_left,
                       BASELINE_ROW - slot->bitmap_top)) {
            fault = "code " + std::to_string(code) + " does not fit its cell";
            break;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!fault.empty()) {
        throw std::runtime_error(font_path + ": " + fault);
    }
    put_triangle(sheet);
    return sheet;
}
