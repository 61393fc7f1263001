/*
 * Lays the module out front to back in one growing byte vector, so a pattern's offset is simply
 * the vector's size when that pattern begins. write_rad reserves the offset table as zeros,
 * put_pattern and put_note append the records behind it, and put_word then fills the table slot.
 * Fields are masked or cast without range checks, so the Song must already keep the limits that
 * parse_score enforces; only the total size is tested here.
 */
#include "tools/radc/rad_write.h"

#include <stdexcept>
#include <string>

namespace radc {
namespace {

constexpr char SIGNATURE[16] = {'R', 'A', 'D', ' ', 'b', 'y', ' ', 'R',
                                'E', 'A', 'L', 'i', 'T', 'Y', '!', '!'};
constexpr uint8_t VERSION_1_0 = 0x10;
constexpr uint8_t FLAG_DESCRIPTION = 0x80;
constexpr uint8_t LAST =
    0x80;  // on a line byte: last line of the pattern; on a channel byte: last note of the line

void put_word(std::vector<uint8_t>& out, size_t at, size_t value)
{
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Note byte: instrument bit 4 in bit 7, octave in bits 4-6, note in bits 0-3.
// Instrument/effect byte: instrument bits 0-3 in the high nibble, effect in the low one.
void put_note(std::vector<uint8_t>& out, const Cell& c, int channel, bool last)
{
    out.push_back(static_cast<uint8_t>(channel | (last ? LAST : 0)));
    uint8_t note_byte = 0;
    if (c.note != 0) {
        // A-1 with instrument 18 (0x12) gives 0x80 | 0x10 | 9 = 0x99 here, and the 2 left of the
        // instrument goes into the next byte as 0x20.
        note_byte = static_cast<uint8_t>((c.instrument & 0x10) << 3 | (c.octave & 7) << 4 | c.note);
    }
    out.push_back(note_byte);
    out.push_back(static_cast<uint8_t>((c.instrument & 0x0F) << 4 | (c.effect & 0x0F)));
    if (c.effect != 0) {
        out.push_back(c.parameter);
    }
}

void put_pattern(std::vector<uint8_t>& out, const Pattern& p)
{
    int last_line = -1;
    for (int line = 0; line < LINES; ++line) {
        for (const Cell& c : p.lines[line]) {
            if (c.present) {
                last_line = line;
            }
        }
    }
    for (int line = 0; line <= last_line; ++line) {
        const auto& cells = p.lines[line];
        int last_channel = -1;
        for (int ch = 0; ch < CHANNELS; ++ch) {
            if (cells[ch].present) {
                last_channel = ch;
            }
        }
        if (last_channel < 0) {
            continue;
        }
        out.push_back(static_cast<uint8_t>(line | (line == last_line ? LAST : 0)));
        for (int ch = 0; ch <= last_channel; ++ch) {
            if (cells[ch].present) {
                put_note(out, cells[ch], ch, ch == last_channel);
            }
        }
    }
}

}  // namespace

std::vector<uint8_t> write_rad(const Song& song)
{
    std::vector<uint8_t> out(SIGNATURE, SIGNATURE + sizeof SIGNATURE);
    out.push_back(VERSION_1_0);
    out.push_back(
        static_cast<uint8_t>((song.description ? FLAG_DESCRIPTION : 0) | (song.speed & 0x1F)));
    if (song.description) {
        out.insert(out.end(), song.description->begin(), song.description->end());
        out.push_back(0);
    }
    for (const Instrument& inst : song.instruments) {
        out.push_back(inst.number);
        out.insert(out.end(), inst.registers.begin(), inst.registers.end());
    }
    // Instrument numbers start at 1, so a zero where the next number would stand ends the list.
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(song.order.size()));
    out.insert(out.end(), song.order.begin(), song.order.end());
    const size_t table = out.size();
    out.resize(table + 2 * PATTERNS, 0);
    for (int n = 0; n < PATTERNS; ++n) {
        if (!song.patterns[n]) {
            continue;
        }
        const size_t start = out.size();
        put_pattern(out, *song.patterns[n]);
        // A pattern without records stays empty: offset 0 plays as 64 silent lines.
        if (out.size() != start) {
            put_word(out, table + 2 * n, start);
        }
    }
    // Tested once all patterns are in: put_word cuts a start above 65,535 to 16 bits, but then the
    // size is over the limit too and the module is not returned.
    if (out.size() > 65536) {
        throw std::length_error("the module would be " + std::to_string(out.size()) +
                                " bytes; offsets reach 65,536");
    }
    return out;
}

}  // namespace radc
