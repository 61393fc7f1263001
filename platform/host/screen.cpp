// The screen kept as DAC entries (screen.h), drawn the way DOSBox draws its screenshots.
//
// Text attributes: bits 0-3 foreground, bits 4-7 background (blink off: 16 backgrounds). The
// attribute controller's palette registers of mode 3 map the 16 colours to DAC entries.
// The cursor blinks, 16 frames on and 16 off, over its scan lines of CRTC 0x0A-0x0B.
#include "platform/host/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/host/devices.h"
#include "platform/pc_hardware.h"

namespace host {
namespace {

constexpr int WIDTH = SCREEN_WIDTH;
constexpr int GRAPHICS_HEIGHT = SCREEN_HEIGHT;
// DOSBox draws a text cell 8 pixels wide (a VGA's own are 9): 640 x 400.
constexpr int CELL_WIDTH = WIDTH / TEXT_COLUMNS;
constexpr int CELL_HEIGHT = TEXT_CELL_LINES;
constexpr int TEXT_HEIGHT = TEXT_ROWS * CELL_HEIGHT;
constexpr int TEXT_CELLS = TEXT_ROWS * TEXT_COLUMNS;
constexpr int GLYPH_SLOT_BYTES = 32;
constexpr size_t FONT_BLOCK_BYTES = 256 * GLYPH_SLOT_BYTES;  // block 0 is shown
// Colour 6 goes to entry 0x14, red 42 and green 21 (brown); 8-15 go to 0x38-0x3F, whose three high
// bits add 21 to each primary.
constexpr uint8_t ATTRIBUTE_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr uint64_t CURSOR_BLINK_FRAMES = 16;

// Equal top and bottom mean that nothing is marked yet. The span is a single range: marking 0-16
// and then 384-400 gives 0-400, unchanged lines included.
void mark_changed(Screen& s, int top, int bottom)
{
    if (s.changed_top == s.changed_bottom) {
        s.changed_top = top;
        s.changed_bottom = bottom;
    } else {
        s.changed_top = std::min(s.changed_top, top);
        s.changed_bottom = std::max(s.changed_bottom, bottom);
    }
}

// Draws from the copies kept in s, not from the machine, so the cell, font and cursor fields must
// be up to date before the call.
void draw_cell(Screen& s, int cell)
{
    const uint8_t character = s.cells[2 * cell];
    const uint8_t attribute = s.cells[2 * cell + 1];
    const uint8_t foreground = ATTRIBUTE_PALETTE[attribute & 0x0F];
    const uint8_t background = ATTRIBUTE_PALETTE[attribute >> 4];
    const uint8_t* glyph = s.font.data() + character * GLYPH_SLOT_BYTES;
    const int x0 = (cell % TEXT_COLUMNS) * CELL_WIDTH;
    const int y0 = (cell / TEXT_COLUMNS) * CELL_HEIGHT;
    for (int row = 0; row < CELL_HEIGHT; ++row) {
        uint8_t bits = glyph[row];
        // A start line after the end line, or beyond row 15, matches no row and leaves the glyph
        // bare.
        if (cell == s.cursor_cell && row >= s.cursor_top && row <= s.cursor_bottom) {
            bits = 0xFF;
        }
        uint8_t* out = s.entries.data() + (y0 + row) * WIDTH + x0;
        for (int x = 0; x < CELL_WIDTH; ++x) {
            out[x] = (bits & (0x80 >> x)) ? foreground : background;
        }
    }
    mark_changed(s, y0, y0 + CELL_HEIGHT);
}

// Refreshes the kept font and cursor first, then redraws the cells that differ, and last the cells
// the cursor left and entered.
void update_text(Screen& s, const Machine& m, bool whole)
{
    const Vga& vga = m.vga;
    const uint8_t* cells = m.memory.data() + TEXT_BUFFER;
    const uint8_t* font = vga.font.data();
    bool glyph_changed[256] = {};
    bool font_changed = false;
    // This gives cells and font their size; the comparisons of later updates rely on it.
    if (whole) {
        s.cells.assign(cells, cells + 2 * TEXT_CELLS);
        s.font.assign(font, font + FONT_BLOCK_BYTES);
    } else if (std::memcmp(s.font.data(), font, FONT_BLOCK_BYTES) != 0) {
        font_changed = true;
        for (int g = 0; g < 256; ++g) {
            const uint8_t* glyph = font + g * GLYPH_SLOT_BYTES;
            uint8_t* kept = s.font.data() + g * GLYPH_SLOT_BYTES;
            if (std::memcmp(kept, glyph, GLYPH_SLOT_BYTES) != 0) {
                glyph_changed[g] = true;
                std::memcpy(kept, glyph, GLYPH_SLOT_BYTES);
            }
        }
    }

    const int location = vga.crtc[0x0E] << 8 | vga.crtc[0x0F];
    // Frames 0-15 show the cursor, 16-31 hide it, and 32 shows it again.
    const bool cursor_on = !(vga.crtc[0x0A] & 0x20) && (vga.frames / CURSOR_BLINK_FRAMES) % 2 == 0;
    // Locations from 2,000 on lie past the last cell and count as no cursor.
    const int cursor_cell = cursor_on && location < TEXT_CELLS ? location : -1;
    const int cursor_top = vga.crtc[0x0A] & 0x1F;
    const int cursor_bottom = vga.crtc[0x0B] & 0x1F;
    const int old_cursor_cell = s.cursor_cell;
    // New scan lines matter only while the cursor is shown; a hidden one has nothing to redraw.
    const bool cursor_changed =
        cursor_cell != old_cursor_cell ||
        (cursor_cell >= 0 && (cursor_top != s.cursor_top || cursor_bottom != s.cursor_bottom));
    // Stored before any drawing, because draw_cell reads them: the old cell is then drawn without
    // its cursor.
    s.cursor_cell = cursor_cell;
    s.cursor_top = cursor_top;
    s.cursor_bottom = cursor_bottom;

    // A changed glyph needs the loop even when no character or attribute differs.
    if (whole || font_changed || std::memcmp(s.cells.data(), cells, 2 * TEXT_CELLS) != 0) {
        for (int cell = 0; cell < TEXT_CELLS; ++cell) {
            uint8_t* kept = &s.cells[2 * cell];
            const uint8_t* now = cells + 2 * cell;
            if (whole || kept[0] != now[0] || kept[1] != now[1] || glyph_changed[now[0]]) {
                kept[0] = now[0];
                kept[1] = now[1];
                draw_cell(s, cell);
            }
        }
    }
    if (cursor_changed) {
        if (old_cursor_cell >= 0) {
            draw_cell(s, old_cursor_cell);
        }
        if (cursor_cell >= 0) {
            draw_cell(s, cursor_cell);
        }
    }
}

// Lines are looked at only where stores came since the last update, and copied where they
// differ.
void update_graphics(Screen& s, const Machine& m, bool whole)
{
    const Vga& vga = m.vga;
    // Equal counters mean no store since the last copy, so the lines need no look.
    if (!whole && s.video_stores == vga.video_stores) {
        return;
    }
    const uint8_t* memory = vga.video_memory.data();
    for (int line = 0; line < GRAPHICS_HEIGHT; ++line) {
        const uint32_t start = uint32_t(line) * WIDTH;
        // A line may begin in one store block and end in the next, so the newer of the two counts.
        // This holds while a block is no shorter than a line.
        const uint64_t stored = std::max(vga.block_stores[start / VIDEO_STORE_BLOCK],
                                         vga.block_stores[(start + WIDTH - 1) / VIDEO_STORE_BLOCK]);
        uint8_t* kept = s.entries.data() + start;
        // On a whole update entries was just zeroed, so a line of zeros in video memory compares
        // equal and stays unmarked; reshaped tells the caller that it is new all the same.
        if ((whole || stored > s.video_stores) && std::memcmp(kept, memory + start, WIDTH) != 0) {
            std::memcpy(kept, memory + start, WIDTH);
            mark_changed(s, line, line + 1);
        }
    }
    s.video_stores = vga.video_stores;
}

}  // namespace

bool update_screen(Screen& s, const Machine& m)
{
    const bool text = m.vga.mode == VideoMode::Text80x25;
    // The width is tested too because mode starts out as Text80x25: a first update in text mode
    // would otherwise not count as whole.
    const bool whole = s.width == 0 || s.mode != m.vga.mode;
    s.changed_top = 0;
    s.changed_bottom = 0;
    s.reshaped = whole;
    s.recoloured = whole || std::memcmp(s.dac, m.vga.dac, sizeof s.dac) != 0;
    if (s.recoloured) {
        std::memcpy(s.dac, m.vga.dac, sizeof s.dac);
    }
    if (whole) {
        s.mode = m.vga.mode;
        s.width = WIDTH;
        s.height = text ? TEXT_HEIGHT : GRAPHICS_HEIGHT;
        s.entries.assign(size_t(s.width) * s.height, 0);
        // Forgets the cursor of the previous mode, so that update_text does not redraw a cell for
        // it.
        s.cursor_cell = -1;
    }
    if (text) {
        update_text(s, m, whole);
    } else {
        update_graphics(s, m, whole);
    }
    if (whole) {
        s.line_entries.assign(size_t(s.height), EntrySet{});
        s.line_entries_known.assign(size_t(s.height), 0);
    } else {
        // Only the flags are cleared; line_shows_any rebuilds a set when it is next asked for.
        // With nothing changed the range is empty.
        std::fill(s.line_entries_known.begin() + s.changed_top,
                  s.line_entries_known.begin() + s.changed_bottom, 0);
    }
    // A whole update sets recoloured, so it returns true even if no line was marked.
    return s.recoloured || s.changed_top < s.changed_bottom;
}

EntrySet entries_changed(const uint32_t before[256], const uint32_t after[256])
{
    EntrySet changed;
    for (int entry = 0; entry < 256; ++entry) {
        if (before[entry] != after[entry]) {
            // Entry 70 is bit 6 of word 1: 70 >> 6 = 1 and 70 & 63 = 6.
            changed.bits[entry >> 6] |= uint64_t{1} << (entry & 63);
        }
    }
    return changed;
}

// Scans the line's pixels only on the first call after it changed and keeps the set for later
// calls. y must be below the height, and update_screen must have run before.
bool line_shows_any(Screen& s, int y, const EntrySet& entries)
{
    EntrySet& shown = s.line_entries[size_t(y)];
    if (!s.line_entries_known[size_t(y)]) {
        shown = EntrySet{};
        const uint8_t* line = s.entries.data() + size_t(y) * s.width;
        for (int x = 0; x < s.width; ++x) {
            shown.bits[line[x] >> 6] |= uint64_t{1} << (line[x] & 63);
        }
        s.line_entries_known[size_t(y)] = 1;
    }
    return ((shown.bits[0] & entries.bits[0]) | (shown.bits[1] & entries.bits[1]) |
            (shown.bits[2] & entries.bits[2]) | (shown.bits[3] & entries.bits[3])) != 0;
}

Rgb screen_colour(const Screen& s, uint8_t entry)
{
    // The top bits repeated at the bottom make the range reach both ends: 0 stays 0, 42 becomes
    // 170 and 63 becomes 255.
    auto widen = [](uint8_t c) { return static_cast<uint8_t>(c << 2 | c >> 4); };
    const uint8_t* c = s.dac + entry * 3;
    return {widen(c[0]), widen(c[1]), widen(c[2])};
}

}  // namespace host
