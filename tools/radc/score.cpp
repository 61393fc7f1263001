/*
 * Reads the score in one pass, line by line, and stops at the first broken rule by throwing
 * ScoreError. Each line loses its comment and is split into words; the first word chooses the
 * branch in parse_score, and a line that starts with a digit goes through parse_row and parse_cell
 * into the pattern opened last. The Reader carries the score's name and the current line number to
 * every check, so a helper can report a fault without knowing where it is. Limits are enforced
 * here because write_rad packs the values into bytes without looking at them again.
 */
#include "tools/radc/score.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "platform/host/program/message_text.h"

namespace radc {
namespace {

// Keeps a reference to the name, so the string must outlive the Reader. fail never returns, which
// is why the callers go on as if the tested condition held.
struct Reader {
    const std::string& name;
    int line = 0;

    // "name:line: why", or "name: why" for the score as a whole (no line read yet, or
    // none to blame).
    [[noreturn]] void fail(const std::string& why) const
    {
        throw ScoreError(name + (line > 0 ? ":" + std::to_string(line) : "") + ": " + why);
    }
};

// A comment starts at a '#' that begins a word outside quotes, so neither the sharp of "C#3"
// nor a '#' in the description is one.
std::string strip_comment(const std::string& text)
{
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        }
        if (!quoted && text[i] == '#' &&
            (i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])))) {
            return text.substr(0, i);
        }
    }
    return text;
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

std::string two_digits(int line)
{
    return (line < 10 ? "0" : "") + std::to_string(line);
}

bool all_digits(const std::string& s)
{
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Reads a decimal number from low to high, both included. The limit of three digits keeps
// std::stoi from overflowing, and since only digits pass, a sign or an empty word is refused;
// leading zeros are accepted, so "007" is 7.
int number(const Reader& r, const std::string& word, int low, int high, const std::string& what)
{
    if (!all_digits(word) || word.size() > 3) {
        r.fail(what + " '" + program::printable(word) + "' is not a number");
    }
    int value = std::stoi(word);
    if (value < low || value > high) {
        r.fail(what + " " + word + " is outside " + std::to_string(low) + "-" +
               std::to_string(high));
    }
    return value;
}

// Gives -1 for a character that is not a hex digit, which callers test before they use the value.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Note names in the chip's order: 1 is C# and 12 the C at the top of the octave.
int note_number(const std::string& name)
{
    static const char* const NAMES[] = {"C#", "D-", "D#", "E-", "F-", "F#",
                                        "G-", "G#", "A-", "A#", "B-", "C-"};
    for (int n = 0; n < 12; ++n) {
        if (name == NAMES[n]) {
            return n + 1;
        }
    }
    return 0;
}

// Turns one cell into a Cell by its three words. The note must be read first, since the check on
// the instrument depends on it. The channel number serves only the messages.
Cell parse_cell(const Reader& r, const std::string& text, int channel)
{
    const std::string where = "channel " + std::to_string(channel) + ": ";
    std::vector<std::string> w = words(text);
    if (w.size() != 3) {
        r.fail(where + "a cell is note, instrument and effect, got '" + program::printable(text) +
               "'");
    }
    Cell cell;
    const std::string& note = w[0];
    if (note == "OFF") {
        cell.note = KEY_OFF;
    } else if (note != "...") {
        // The length is tested before the name is cut, so note[2] exists whenever n is not 0.
        // "C#3" gives note 1, octave 3; "C-2" gives note 12, octave 2.
        int n = note.size() == 3 ? note_number(note.substr(0, 2)) : 0;
        if (n == 0 || note[2] < '0' || note[2] > '7') {
            r.fail(where + "'" + program::printable(note) + "' is not a note");
        }
        cell.note = static_cast<uint8_t>(n);
        cell.octave = static_cast<uint8_t>(note[2] - '0');
    }
    if (w[1] != "..") {
        if (w[1].size() != 2) {
            r.fail(where + "instrument '" + program::printable(w[1]) + "' is not two digits");
        }
        cell.instrument = static_cast<uint8_t>(number(r, w[1], 1, 31, where + "instrument"));
        if (cell.note == 0) {
            r.fail(where + "instrument " + w[1] + " without a note is never loaded");
        }
    }
    const std::string& effect = w[2];
    if (effect != "...") {
        // For "C44" the effect is 12 and the parameter 44. A word of the wrong length gets -1, so
        // it fails in the same test as a bad hex digit. Two decimal digits hold the parameter to
        // 0-99.
        int e = effect.size() == 3 ? hex_digit(effect[0]) : -1;
        if (e < 0 || !all_digits(effect.substr(1))) {
            r.fail(where + "effect '" + program::printable(effect) +
                   "' is not a hex digit and two decimal digits");
        }
        if (e == 0) {
            r.fail(where + "effect 0 has no parameter; write ...");
        }
        cell.effect = static_cast<uint8_t>(e);
        cell.parameter = static_cast<uint8_t>(std::stoi(effect.substr(1)));
    }
    // The cell "... .. ..." is valid but stays not present, so it can hold a channel's place in
    // the row without a record in the module.
    cell.present = cell.note != 0 || cell.effect != 0;
    return cell;
}

// Reads one pattern line whose text starts with a digit. last_line belongs to the caller and
// carries the previous line number from row to row, with -1 for a new pattern; numbers must rise
// but may leave gaps, and lines left out keep their empty cells.
void parse_row(const Reader& r, const std::string& text, Pattern& pattern, int& last_line)
{
    size_t split = text.find_first_of(" \t");
    std::string number_word = text.substr(0, split);
    if (number_word.size() != 2) {
        r.fail("a pattern line starts with its number 00-63");
    }
    int line = number(r, number_word, 0, LINES - 1, "line");
    if (line == last_line) {
        r.fail("line " + number_word + " is written twice");
    }
    if (line < last_line) {
        r.fail("line " + number_word + " comes after line " + two_digits(last_line));
    }
    last_line = line;
    std::vector<std::string> cells;
    std::string rest = split == std::string::npos ? "" : text.substr(split);
    // Splits at each bar and keeps the piece after the last one too, even when it is empty. A line
    // number alone, or a bar at the end of the row, therefore gives a cell without words, which
    // parse_cell refuses.
    for (size_t start = 0;;) {
        size_t bar = rest.find('|', start);
        cells.push_back(
            rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    // Must come before the loop below, which uses the cell's index as the channel in an array of
    // CHANNELS entries.
    if (cells.size() > CHANNELS) {
        r.fail("more than 9 channels");
    }
    for (size_t ch = 0; ch < cells.size(); ++ch) {
        pattern.lines[line][ch] = parse_cell(r, cells[ch], static_cast<int>(ch));
    }
}

uint8_t order_entry(const Reader& r, const std::string& word)
{
    if (!word.empty() && word[0] == 'j') {
        // The target shares the byte with the jump bit, so it has seven bits: j5 becomes 0x85, and
        // positions above 127 cannot be jumped to.
        return static_cast<uint8_t>(0x80 | number(r, word.substr(1), 0, 127, "jump target"));
    }
    return static_cast<uint8_t>(number(r, word, 0, PATTERNS - 1, "pattern"));
}

// Entry 0 is read as a pattern number without a look at bit 7, and every jump must end at a
// pattern, or the player would step through the order list for ever.
void check_order(const Reader& r, const std::vector<uint8_t>& order)
{
    if (order.empty()) {
        r.fail("the order list is empty");
    }
    if (order.size() > 255) {
        r.fail("more than 255 order entries");
    }
    if (order[0] & 0x80) {
        r.fail("order entry 0 must be a pattern, not a jump");
    }
    for (size_t start = 0; start < order.size(); ++start) {
        size_t pos = start;
        // The target is checked against the size before the loop condition reads it. A chain with
        // more steps than there are entries must have met one of them twice: in "0 j2 j1",
        // starting from position 1, play swings between 2 and 1 until steps is 4, more than the 3
        // entries, and the score is refused.
        for (size_t steps = 0; order[pos] & 0x80; ++steps) {
            pos = order[pos] & 0x7F;
            if (pos >= order.size()) {
                r.fail("a jump goes past the end of the order list");
            }
            if (steps > order.size()) {
                r.fail("jumps in the order list lead only to jumps");
            }
        }
    }
}

}  // namespace

Song parse_score(const std::string& text, const std::string& name)
{
    Song song;
    Reader r{name};
    std::istringstream in(text);
    Pattern* pattern = nullptr;
    int last_line = -1;
    int order_line = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++r.line;
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();  // a score saved with CR LF line ends
        }
        std::string body = strip_comment(raw);
        std::vector<std::string> w = words(body);
        if (w.empty()) {
            continue;
        }
        const std::string& key = w[0];
        // No score word starts with a digit, so the first character is enough to tell a pattern
        // line from the rest.
        if (std::isdigit(static_cast<unsigned char>(key[0]))) {
            if (!pattern) {
                r.fail("a pattern line before any 'pattern'");
            }
            size_t first = body.find_first_not_of(" \t");
            parse_row(r, body.substr(first), *pattern, last_line);
        } else if (key == "pattern") {
            if (w.size() != 2) {
                r.fail("write: pattern N");
            }
            int n = number(r, w[1], 0, PATTERNS - 1, "pattern");
            if (song.patterns[n]) {
                r.fail("pattern " + w[1] + " is written twice");
            }
            song.patterns[n].emplace();
            // The pattern sits inside the song's fixed array, so this pointer stays good while
            // other parts of the song are filled. Rows go to this pattern until the next "pattern"
            // word.
            pattern = &*song.patterns[n];
            last_line = -1;
        } else if (key == "description") {
            // Takes the first and the last quote, so a quote between them lands in the text and is
            // refused by the character loop. A single quote makes both positions equal.
            size_t open = body.find('"');
            size_t close = body.rfind('"');
            if (open == std::string::npos || close == open) {
                r.fail("write: description \"text\"");
            }
            if (body.find_first_not_of(" \t", close + 1) != std::string::npos) {
                r.fail("text after the description");
            }
            std::string d = body.substr(open + 1, close - open - 1);
            for (char c : d) {
                // Bytes above 0x7E are refused whether char is signed or not: they are negative,
                // and so below 0x20, or they exceed 0x7E. A zero byte, which would end the
                // description early in the module, is refused too.
                if (c < 0x20 || c > 0x7E || c == '"') {
                    r.fail("the description holds plain text only");
                }
            }
            song.description = d;
        } else if (key == "speed") {
            if (w.size() != 2) {
                r.fail("write: speed N");
            }
            song.speed = static_cast<uint8_t>(number(r, w[1], 0, 31, "speed"));
        } else if (key == "instrument") {
            // The count includes the word "instrument" and the number, 13 words in all, so the
            // loop over the register bytes can index w without a check.
            if (w.size() != 2 + INSTRUMENT_BYTES) {
                r.fail("write: instrument N and 11 hex bytes");
            }
            Instrument inst;
            inst.number = static_cast<uint8_t>(number(r, w[1], 1, 31, "instrument"));
            for (const Instrument& other : song.instruments) {
                if (other.number == inst.number) {
                    r.fail("instrument " + w[1] + " is defined twice");
                }
            }
            for (int i = 0; i < INSTRUMENT_BYTES; ++i) {
                const std::string& b = w[2 + i];
                if (b.size() != 2 || hex_digit(b[0]) < 0 || hex_digit(b[1]) < 0) {
                    r.fail("register byte '" + program::printable(b) + "' is not two hex digits");
                }
                inst.registers[i] = static_cast<uint8_t>(hex_digit(b[0]) * 16 + hex_digit(b[1]));
            }
            song.instruments.push_back(inst);
        } else if (key == "order") {
            if (order_line) {
                r.fail("a second order list");
            }
            // Also serves as the mark that an order list was read, since line numbers start at 1.
            // An order may name a pattern that is written later or not at all; write_rad leaves
            // the offset of a missing one at 0.
            order_line = r.line;
            for (size_t i = 1; i < w.size(); ++i) {
                song.order.push_back(order_entry(r, w[i]));
            }
            check_order(r, song.order);
        } else {
            r.fail("'" + program::printable(key) + "' is not a score word");
        }
    }
    if (!order_line) {
        r.line = 0;
        r.fail("the score has no order list");
    }
    return song;
}

}  // namespace radc
