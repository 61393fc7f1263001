/*
 * Turns a ScreenState into the text of one full frame, built top to bottom into a single string.
 * It keeps nothing between calls, so the same state gives the same text. Plain text is cut and
 * padded to the width first and wrapped in colour escapes afterwards, because padded counts bytes.
 * The pattern grid takes the rows that the fixed lines and the corrections leave.
 */
#include "apps/radplay/play_screen.h"

#include <algorithm>
#include <cstdio>

namespace radplay {
namespace {

const char* const RESET = "\x1b[0m";
const char* const HEADER = "\x1b[1;37;44m";
const char* const DIM = "\x1b[2m";
const char* const CURRENT = "\x1b[1;30;46m";
const char* const NOTE = "\x1b[37m";
const char* const METER_ON = "\x1b[32m";

// Room the fixed lines take: title, position, channel heads, levels, keys.
constexpr int FIXED_LINES = 5;
constexpr int MOST_CORRECTIONS = 3;

std::string padded(std::string text, size_t width)
{
    if (text.size() > width) {
        text.resize(width);
    }
    return text + std::string(width - text.size(), ' ');
}

std::string meter(const ChannelView& channel, size_t width, bool unicode)
{
    // Adding 62 rounds the division up, so at width 10 volume 1 still lights (10 + 62) / 63 = 1
    // block, 32 lights 6 and 63 lights 10. With the key off nothing is lit, whatever the volume.
    const size_t filled = channel.key_on ? (channel.volume * width + 62) / 63 : 0;
    std::string text = channel.key_on ? METER_ON : DIM;
    for (size_t i = 0; i < width; ++i) {
        text += i < filled ? (unicode ? "\u2588" : "#") : (unicode ? "\u00b7" : ".");
    }
    return text + RESET;
}

}  // namespace

std::string clock_text(double seconds)
{
    char text[32];
    const int whole = int(seconds);
    std::snprintf(text, sizeof text, "%d:%05.2f", whole / 60, seconds - whole / 60 * 60);
    return text;
}

std::string play_screen(const ScreenState& st)
{
    // With nine channels, wide cells need 4 + 9 * 11 = 103 columns: the line number, then a bar
    // and 10 characters a channel. Narrow ones need 4 + 9 * 8 = 76 and fit a terminal of 80.
    const bool wide = st.columns >= 4 + PLAYER_CHANNELS * 11;
    const size_t cell_width = wide ? 10 : 7;
    const size_t columns = size_t(std::max(st.columns, 20));
    std::string out;
    out += HEADER + padded(" radplay  " + st.title, columns) + RESET + "\n";

    char line[160];
    if (st.view) {
        const TickView& v = *st.view;
        char pattern[8] = "--";
        if (v.pattern < RAD_PATTERNS) {
            std::snprintf(pattern, sizeof pattern, "%2d", v.pattern);
        }
        std::snprintf(line, sizeof line,
                      " order %3u/%-3u pattern %s  line %2u  speed %3u  %s  pass %u", v.place.order,
                      st.order_count, pattern, v.place.line, v.speed == 0 ? 256 : v.speed,
                      clock_text(st.seconds).c_str(), v.passes + 1);
    } else {
        std::snprintf(line, sizeof line, " starting");
    }
    std::string status = line;
    if (st.paused) {
        status += "   [paused]";
    } else if (st.ended) {
        status += "   [ended]";
    }
    out += padded(status, columns) + "\n";

    std::string heads = "    ";
    for (int ch = 0; ch < PLAYER_CHANNELS; ++ch) {
        heads += "|" + padded(" " + std::to_string(ch + 1), cell_width);
    }
    out += std::string(DIM) + padded(heads, columns) + RESET + "\n";

    const int corrections = std::min<int>(int(st.corrections.size()), MOST_CORRECTIONS);
    const int grid_lines = std::max(1, st.rows - 1 - FIXED_LINES - corrections);
    const int current = st.view ? st.view->place.line : 0;
    const int first = current - grid_lines / 2;
    for (int i = 0; i < grid_lines; ++i) {
        const int n = first + i;
        if (n < 0 || n >= RAD_PATTERN_LINES || !st.grid) {
            out += "\n";
            continue;
        }
        std::snprintf(line, sizeof line, "%s%2d ", n == current ? ">" : " ", n);
        std::string text = line;
        for (const Cell& cell : (*st.grid)[n]) {
            const std::string cell_string =
                cell.present ? cell_text(cell, wide) : (wide ? "... .. ..." : "... ...");
            // The subtraction is unsigned, so a cell's text must never be longer than cell_width.
            text += "|" + cell_string + std::string(cell_width - cell_string.size(), ' ');
        }
        text = padded(text, columns);
        out += (n == current ? std::string(CURRENT) : std::string(NOTE)) + text + RESET + "\n";
    }

    std::string levels = "    ";
    for (int ch = 0; ch < PLAYER_CHANNELS; ++ch) {
        levels += " ";
        levels += st.view ? meter(st.view->channels[ch], cell_width, st.unicode)
                          : std::string(cell_width, ' ');
    }
    out += levels + "\n";
    // Shows the newest ones: of five corrections, indices 2, 3 and 4.
    for (int i = int(st.corrections.size()) - corrections; i < int(st.corrections.size()); ++i) {
        out += padded(" corrected: " + st.corrections[i], columns) + "\n";
    }
    out += std::string(DIM) +
           (st.unicode ? " space pause   \u2190 \u2192 order   q quit"
                       : " space pause   <- -> order   q quit") +
           RESET;
    return out;
}

}  // namespace radplay
