// The screen as the viewer sees it, kept from one retrace to the next at the cost of what
// changed: for the window, the video render and the web page, which show every retrace.
//
// A Screen holds the picture as DAC entries, one byte a pixel: text mode 640x400 in 8-pixel-
// wide cells, 640x480 graphics from video memory. A text cell is drawn from the font again
// only when its character, its attribute or its glyph changed or the cursor came or went on
// it; graphics lines are copied again only after stores into video memory, and only the lines
// they changed. A DAC change alone redraws nothing: it recolours, which the holder of the
// colours does by a table lookup per pixel (a KeptFrame into RGB, the window into its own
// pixel format) on the lines showing an entry whose colour changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/machine.h"

namespace host {

// A set of DAC entries.
struct EntrySet {
    uint64_t bits[4] = {};
};

struct Screen {
    int width = 0;                 // 640; 0 before the first update
    int height = 0;                // 400 text, 480 graphics
    std::vector<uint8_t> entries;  // width * height, line by line
    uint8_t dac[768] = {};         // the DAC the entries are seen through
    // What the last update changed: the lines [changed_top, changed_bottom) of entries, and
    // whether the colours or the size changed, so that every line looks different.
    int changed_top = 0;
    int changed_bottom = 0;
    bool recoloured = false;
    bool reshaped = false;  // the first update, or the mode changed: every line is new

    // Which entries each line shows, found when first asked after the line changed: a change
    // of colours reaches only the lines showing an entry whose colour changed.
    std::vector<EntrySet> line_entries;
    std::vector<uint8_t> line_entries_known;

    // What the picture was drawn from.
    VideoMode mode = VideoMode::Text80x25;
    std::vector<uint8_t> cells;  // text: character and attribute of each cell
    std::vector<uint8_t> font;   // text: the font block shown
    int cursor_cell = -1;        // text: the cell the cursor is drawn on, -1 none
    int cursor_top = 0;          // its scan lines
    int cursor_bottom = 0;
    uint64_t video_stores = 0;  // graphics: Vga::video_stores when the lines were copied
};

// Brings the screen up to the machine's; false when the viewer would see no change.
bool update_screen(Screen& screen, const Machine& m);

// The entries whose colours differ between two tables of the 256 entries' colours.
EntrySet entries_changed(const uint32_t before[256], const uint32_t after[256]);

// Whether line y of the screen shows an entry of `entries`.
bool line_shows_any(Screen& screen, int y, const EntrySet& entries);

struct Rgb {
    uint8_t r, g, b;
};

// The colour of a DAC entry as the viewer sees it: 6-bit components widened to 8 bits as
// (c << 2) | (c >> 4), the way DOSBox draws its screenshots.
Rgb screen_colour(const Screen& screen, uint8_t entry);

// A Frame kept up to date from refresh to refresh: only the lines the screen changed are
// converted to RGB again, and at a change of colours the lines showing an entry whose colour
// changed.
struct KeptFrame {
    Screen screen;
    Frame frame;
    uint32_t colours[256] = {};  // each entry's colour: red, green, blue from the low byte
};

// Brings the frame up to the machine's screen; false when it is as it was.
bool update_frame(KeptFrame& kept, const Machine& m);

}  // namespace host
