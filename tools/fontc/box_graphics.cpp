// Line graphics in an 8x16 cell: a single line runs on column 3 or row 7; a double line is the
// outline of a three-pixel band around it (columns 2 and 4, rows 6 and 8), which makes every
// corner, tee and cross of double lines join without extra cases.
#include "tools/fontc/font_source.h"

namespace {

constexpr int CX = 3;
constexpr int CY = 7;

struct Arms {
    uint8_t code;
    int up, down, left, right;  // 0 none, 1 single, 2 double
};

constexpr Arms LINES[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

using Cell = bool[GLYPH_ROWS][8];

void fill(Cell& cell, int x0, int x1, int y0, int y1, bool value)
{
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            cell[y][x] = value;
        }
    }
}

void draw_lines(const Arms& a, Cell& cell)
{
    const bool v_double = a.up == 2 || a.down == 2;
    const bool h_double = a.left == 2 || a.right == 2;
    const bool v_through = a.up == 2 && a.down == 2;
    const bool h_through = a.left == 2 && a.right == 2;
    Cell band{};
    Cell inner{};
    // Double arms: the band reaches into the crossing far enough to meet the other axis.
    if (a.up == 2) {
        fill(band, CX - 1, CX + 1, 0, CY + (h_double ? 1 : 0), true);
        fill(inner, CX, CX, 0, CY, true);
    }
    if (a.down == 2) {
        fill(band, CX - 1, CX + 1, CY - (h_double ? 1 : 0), GLYPH_ROWS - 1, true);
        fill(inner, CX, CX, CY, GLYPH_ROWS - 1, true);
    }
    if (a.left == 2) {
        fill(band, 0, CX + (v_double ? 1 : 0), CY - 1, CY + 1, true);
        fill(inner, 0, CX, CY, CY, true);
    }
    if (a.right == 2) {
        fill(band, CX - (v_double ? 1 : 0), 7, CY - 1, CY + 1, true);
        fill(inner, CX, 7, CY, CY, true);
    }
    for (int y = 0; y < GLYPH_ROWS; ++y) {
        for (int x = 0; x < 8; ++x) {
            cell[y][x] = band[y][x] && !inner[y][x];
        }
    }
    // Single arms stop at the near line of a double crossing that runs on through the cell, and
    // go on to its far line where the double line ends there.
    if (a.up == 1) {
        fill(cell, CX, CX, 0, h_double ? (h_through ? CY - 1 : CY + 1) : CY, true);
    }
    if (a.down == 1) {
        fill(cell, CX, CX, h_double ? (h_through ? CY + 1 : CY - 1) : CY, GLYPH_ROWS - 1, true);
    }
    if (a.left == 1) {
        fill(cell, 0, v_double ? (v_through ? CX - 1 : CX + 1) : CX, CY, CY, true);
    }
    if (a.right == 1) {
        fill(cell, v_double ? (v_through ? CX + 1 : CX - 1) : CX, 7, CY, CY, true);
    }
}

void store(Font& font, uint8_t code, const Cell& cell)
{
    for (int y = 0; y < GLYPH_ROWS; ++y) {
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x) {
            if (cell[y][x]) {
                bits |= uint8_t(0x80 >> x);
            }
        }
        font[code * GLYPH_ROWS + y] = bits;
    }
}

}  // namespace

void draw_box_graphics(Font& font, std::array<bool, GLYPH_COUNT>& defined)
{
    for (int code = 0xB0; code <= 0xDF; ++code) {
        defined[code] = true;
    }
    for (const Arms& arms : LINES) {
        Cell cell{};
        draw_lines(arms, cell);
        store(font, arms.code, cell);
    }
    // Shades: one pixel in four, two in four (a checkerboard), three in four.
    for (int shade = 0; shade < 3; ++shade) {
        Cell cell{};
        for (int y = 0; y < GLYPH_ROWS; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool even = (x + y) % 2 == 0;
                const bool quarter = y % 2 == 0 && x % 2 == (y / 2) % 2;
                cell[y][x] = shade == 0 ? quarter : shade == 1 ? even : !quarter;
            }
        }
        store(font, uint8_t(0xB0 + shade), cell);
    }
    struct Block {
        uint8_t code;
        int x0, x1, y0, y1;
    };
    constexpr Block BLOCKS[] = {{0xDB, 0, 7, 0, 15},
                                {0xDC, 0, 7, 8, 15},
                                {0xDD, 0, 3, 0, 15},
                                {0xDE, 4, 7, 0, 15},
                                {0xDF, 0, 7, 0, 7}};
    for (const Block& b : BLOCKS) {
        Cell cell{};
        fill(cell, b.x0, b.x1, b.y0, b.y1, true);
        store(font, b.code, cell);
    }
}
