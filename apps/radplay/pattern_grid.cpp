/*
 * Turns a packed pattern into a fixed grid and its cells into text. The reader walks the module's
 * bytes line by line and record by record, filling only the cells that have a record, and returns
 * what it has so far when the data breaks off. The text functions work on a single cell and need
 * no module.
 */
#include "apps/radplay/pattern_grid.h"

#include <cstdio>

namespace radplay {

PatternGrid read_pattern_grid(const std::vector<uint8_t>& bytes, uint8_t pattern)
{
    PatternGrid grid{};
    const RadBytes module = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    const RadLayout layout = rad_read_layout(module);
    if (layout.error != RadError::none || pattern >= RAD_PATTERNS) {
        return grid;
    }
    // The table holds two-byte offsets, so pattern 3 is at byte 6; an offset of 0 is an empty
    // pattern.
    uint32_t p = rad_word(module, layout.pattern_table + 2u * pattern);
    int previous_line = -1;
    while (p != 0 && p < module.size) {
        const uint8_t line_byte = module.data[p];
        const int line = line_byte & RAD_LINE_NUMBER;
        if (line >= RAD_PATTERN_LINES || line <= previous_line) {
            break;
        }
        previous_line = line;
        uint32_t q = p + 1;
        RadNoteRecord record;
        do {
            if (!rad_read_note(module, q, record)) {
                return grid;
            }
            q += record.bytes;
            const uint8_t channel = record.channel_byte & RAD_CHANNEL;
            // A record for a channel past the ninth is skipped, but its bytes are still counted,
            // so the next record is read from the right place.
            if (channel < PLAYER_CHANNELS) {
                Cell& cell = grid[line][channel];
                cell.present = true;
                cell.note = record.note;
                cell.instrument =
                    record.note != 0 ? rad_instrument(record.note, record.command) : 0;
                cell.effect = rad_effect(record.command);
                cell.parameter = record.parameter;
            }
        } while (!(record.channel_byte & RAD_LAST_RECORD));
        // The same bit marks the last record of a line and, here, the last line of the pattern.
        if (line_byte & RAD_LAST_RECORD) {
            break;
        }
        p = q;
    }
    return grid;
}

std::string note_text(uint8_t note)
{
    // The scale starts at C# as 1 and ends with C as 12: 0x41 is "C#4", 0x4C is "C-4".
    static const char* const NAMES[12] = {"C#", "D-", "D#", "E-", "F-", "F#",
                                          "G-", "G#", "A-", "A#", "B-", "C-"};
    const int n = note & 0x0F;
    const int octave = (note >> 4) & 7;
    char text[8];
    // Tests the whole byte: 0x10 has no note number either, but gives "?00".
    if (note == 0) {
        return "...";
    }
    if (n == RAD_NOTE_KEY_OFF) {
        return "---";
    }
    if (n >= 1 && n <= 12) {
        std::snprintf(text, sizeof text, "%s%d", NAMES[n - 1], octave);
    } else {
        std::snprintf(text, sizeof text, "?%02d", n);
    }
    return text;
}

std::string cell_text(const Cell& cell, bool with_instrument)
{
    char text[16];
    std::string note = note_text(cell.note);
    char instrument[4] = "..";
    if (cell.instrument != 0) {
        std::snprintf(instrument, sizeof instrument, "%2d", cell.instrument);
    }
    char effect[8] = "...";
    if (cell.effect != 0) {
        // Both are hexadecimal: effect 12 with parameter 48 reads "C30".
        std::snprintf(effect, sizeof effect, "%X%02X", cell.effect, cell.parameter);
    }
    if (with_instrument) {
        std::snprintf(text, sizeof text, "%s %s %s", note.c_str(), instrument, effect);
    } else {
        std::snprintf(text, sizeof text, "%s %s", note.c_str(), effect);
    }
    return text;
}

}  // namespace radplay
