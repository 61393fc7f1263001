/*
 * Checks a module's bytes against the format and gathers its figures in the same walk, then
 * renders them as text. read_figures takes the layout first, then the instruments, the order list
 * and each pattern with data, and returns the first fault with its offset. Only a module that
 * passes is played, by find_loop, to measure one pass; that run resets and uses the global player
 * state and host machine. The describe functions work from the gathered figures alone.
 */
#include "tools/radinfo/module_figures.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "music/line_sequencing.h"
#include "music/player_state.h"
#include "music/rad_format.h"
#include "platform/host/machine.h"

namespace radinfo {
namespace {

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Pairs the layout's error code with a message and keeps its offset. read_figures calls this only
// for a real error, so the empty result at the end is not shown to a user.
FormatError error_of(const RadLayout& layout)
{
    switch (layout.error) {
        case RadError::too_large:
            return {"more than 65,536 bytes: 16-bit offsets cannot reach past",
                    layout.error_offset};
        case RadError::truncated_header:
            return {"shorter than the 18-byte header", layout.error_offset};
        case RadError::bad_signature:
            return {"no \"RAD \" signature", layout.error_offset};
        case RadError::bad_version:
            return {"version is not 0x10 (1.0)", layout.error_offset};
        case RadError::unterminated_description:
            return {"description has no zero byte before the end", layout.error_offset};
        case RadError::truncated_instrument_list:
            return {"instrument list runs past the end", layout.error_offset};
        case RadError::truncated_order_list:
            return {"order list runs past the end", layout.error_offset};
        case RadError::no_orders:
            return {"order count is 0", layout.error_offset};
        case RadError::truncated_pattern_table:
            return {"pattern table runs past the end", layout.error_offset};
        case RadError::none:
            break;
    }
    return {"", 0};
}

// Checks that each entry names an existing pattern or leads, through any number of jumps, to an
// entry that does. The offset reported is that of the entry where the search started, even when a
// later jump in the chain is the one at fault.
std::optional<FormatError> check_orders(const ModuleFigures& f)
{
    const size_t n = f.orders.size();
    for (size_t pos = 0; pos < n; ++pos) {
        const uint32_t at = f.order_list + static_cast<uint32_t>(pos);
        const uint8_t entry = f.orders[pos];
        if (!(entry & RAD_ORDER_JUMP)) {
            if (entry >= RAD_PATTERNS) {
                return FormatError{"order entry " + std::to_string(pos) + " names pattern " +
                                       std::to_string(entry) + ", above 31",
                                   at};
            }
            continue;
        }
        if (pos == 0) {
            return FormatError{"order entry 0 is a jump, not a pattern", at};
        }
        // Holds the positions met from this start, so a ring is noticed at its first repeat. With
        // entries 0, jump 2, jump 1 the search from position 1 goes to 2 and back to 1, which is
        // already in the set.
        std::set<size_t> seen = {pos};
        for (size_t next = entry & RAD_ORDER_TARGET;; next = f.orders[next] & RAD_ORDER_TARGET) {
            // Has to come first in the loop: both the test below and the loop's own step read
            // f.orders[next].
            if (next >= n) {
                return FormatError{"order entry " + std::to_string(pos) + " jumps to position " +
                                       std::to_string(next) + ", past the " + std::to_string(n) +
                                       " entries",
                                   at};
            }
            if (!(f.orders[next] & RAD_ORDER_JUMP)) {
                break;
            }
            if (!seen.insert(next).second) {
                return FormatError{"order entry " + std::to_string(pos) +
                                       " starts jumps that lead only to each other",
                                   at};
            }
        }
    }
    return std::nullopt;
}

// Walks one pattern's records from pattern.offset, which the caller has set, and adds what it
// finds both to the pattern's own counts and to the sets for the whole module. On a fault it
// returns at once and leaves the figures gathered so far in f.
std::optional<FormatError> read_pattern(RadBytes module, int number, ModuleFigures& f)
{
    PatternFigures& pattern = f.patterns[number];
    const std::string name = "pattern " + std::to_string(number);
    // Pattern data may start no earlier than the byte after the offset table. The fault is
    // reported at the table's two-byte entry, since that is where the bad offset stands.
    if (pattern.offset < f.pattern_table + 2u * RAD_PATTERNS || pattern.offset >= module.size) {
        return FormatError{
            name + " data at " + std::to_string(pattern.offset) + " lies outside the pattern area",
            f.pattern_table + 2u * number};
    }
    RecordCounts& counts = pattern.counts;
    uint32_t p = pattern.offset;
    int previous_line = -1;
    for (;;) {
        if (p >= module.size) {
            return FormatError{name + " runs past the end before its last line record", p};
        }
        const uint8_t line_byte = module.data[p];
        const int line = line_byte & RAD_LINE_NUMBER;
        if (line >= RAD_PATTERN_LINES) {
            return FormatError{name + " has line number " + std::to_string(line) + ", above 63", p};
        }
        if (line <= previous_line) {
            return FormatError{name + " line " + std::to_string(line) + " comes after line " +
                                   std::to_string(previous_line),
                               p};
        }
        previous_line = line;
        ++counts.line_records;
        int records = 0;
        ++p;
        RadNoteRecord r;
        // A line record is followed by at least one note record, so the body runs before the
        // last-record bit is tested. That bit ends the line here; the same bit on the line byte
        // ends the pattern further down.
        do {
            if (!rad_read_note(module, p, r)) {
                return FormatError{name + " line " + std::to_string(line) +
                                       " has a note record running past the end",
                                   p};
            }
            const int channel = r.channel_byte & RAD_CHANNEL;
            if (channel > 8) {
                return FormatError{name + " line " + std::to_string(line) + " names channel " +
                                       std::to_string(channel) + ", above 8",
                                   p};
            }
            const int note = r.note & 0x0F;
            // The instrument is taken only from a record with a note byte. Without one the record
            // counts as having no instrument, whatever its command byte holds.
            const int instrument = r.note != 0 ? rad_instrument(r.note, r.command) : 0;
            // The whole byte is tested for 0, not just the note in its low four bits. A byte of
            // 0x90 has other bits set but note 0, so it is refused rather than taken for a record
            // without a note.
            if (r.note != 0 && !((note >= 1 && note <= 12) || note == RAD_NOTE_KEY_OFF)) {
                return FormatError{name + " line " + std::to_string(line) + " has note " +
                                       std::to_string(note) + ", not 1-12 or 15",
                                   p + 1};
            }
            ++records;
            f.channels.insert(channel);
            if (r.note == 0) {
                ++counts.effect_only;
            } else {
                f.notes.insert(note);
                // For a note byte of 0x99 this gives octave 1, since the mask drops the instrument
                // bit at the top; the note is 9.
                f.octaves.insert((r.note >> 4) & 7);
                const bool key_off = note == RAD_NOTE_KEY_OFF;
                // Together with effect_only above, these four counters take each record exactly
                // once, so the five add up to note_records.
                ++(key_off ? (instrument ? counts.key_off_and_instrument : counts.key_off)
                           : (instrument ? counts.note_and_instrument : counts.note_only));
            }
            if (instrument != 0) {
                f.instruments_referenced.insert(instrument);
            }
            // Effect 0 means that there is none, so it gets no entry. An entry is made at the
            // first record with its effect and takes a parameter at once, so its parameter set is
            // not empty; describe relies on that.
            if (const int effect = rad_effect(r.command); effect != 0) {
                EffectFigures& e = f.effects[effect];
                ++e.records;
                e.with_note += r.note != 0;
                e.parameters.insert(r.parameter);
            }
            // The lookup in undefined_instruments comes first, so the place stored is that of the
            // first use and later ones leave it alone. First means in order of pattern number and
            // position in the data, not in order of play.
            if (instrument != 0 && !f.undefined_instruments.count(instrument) &&
                std::none_of(f.instruments.begin(), f.instruments.end(),
                             [&](const auto& i) { return i.first == instrument; })) {
                f.undefined_instruments[instrument] = {number, line, channel};
            }
            // Moves past the record only now, because the messages above report p as the start of
            // the record at fault.
            p += r.bytes;
        } while (!(r.channel_byte & RAD_LAST_RECORD));
        counts.note_records += records;
        // A line has at least one record, so 0 can stand for no line counted yet. Lines of 3, 1
        // and 2 records take the value from 0 to 3, then 1, and leave it at 1.
        counts.fewest_per_line =
            counts.fewest_per_line ? std::min(counts.fewest_per_line, records) : records;
        counts.most_per_line = std::max(counts.most_per_line, records);
        if (line_byte & RAD_LAST_RECORD) {
            break;
        }
    }
    pattern.bytes = p - pattern.offset;
    return std::nullopt;
}

}  // namespace

// Adds another set of counts to this one; read_figures uses it to build the total over the
// patterns.
void RecordCounts::add(const RecordCounts& other)
{
    line_records += other.line_records;
    note_records += other.note_records;
    note_and_instrument += other.note_and_instrument;
    note_only += other.note_only;
    key_off_and_instrument += other.key_off_and_instrument;
    key_off += other.key_off;
    effect_only += other.effect_only;
    // Counts without lines have 0 for both limits. Taking the minimum with that 0 would erase the
    // fewest found so far, since 0 also means not set.
    if (other.line_records) {
        fewest_per_line = fewest_per_line ? std::min(fewest_per_line, other.fewest_per_line)
                                          : other.fewest_per_line;
        most_per_line = std::max(most_per_line, other.most_per_line);
    }
}

// Fills f from the module's bytes. When the layout is bad f keeps its old content; after a later
// fault it holds only the figures gathered up to that point, so callers should use it only when
// nothing is returned.
std::optional<FormatError> read_figures(const std::vector<uint8_t>& bytes, ModuleFigures& f)
{
    const RadBytes module = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    const RadLayout layout = rad_read_layout(module);
    if (layout.error != RadError::none) {
        return error_of(layout);
    }
    f = ModuleFigures{};
    f.size = module.size;
    f.signature.assign(bytes.begin(), bytes.begin() + RAD_VERSION_OFFSET);
    f.version = bytes[RAD_VERSION_OFFSET];
    f.flags = layout.flags;
    if (f.flags & RAD_FLAG_DESCRIPTION) {
        // What lies between the header and the instrument list is the text and its zero byte. With
        // the 18-byte header and a list at 29, the text has 29 - 18 - 1 = 10 bytes. An empty text
        // gives 0, which still differs from no description.
        f.description_bytes = layout.instrument_list - RAD_HEADER_BYTES - 1u;
    }
    f.instrument_list = layout.instrument_list;
    // Steps over the number and the register bytes of each instrument until a zero stands in the
    // number's place. The loop has no bounds test of its own: it relies on rad_read_layout to
    // report a list that runs past the end. The offset stored is that of the registers, one past
    // the number.
    for (uint32_t p = layout.instrument_list; bytes[p] != 0; p += 1 + RAD_INSTRUMENT_RECORD_BYTES) {
        if (bytes[p] > RAD_INSTRUMENTS) {
            return FormatError{"instrument number " + std::to_string(bytes[p]) + ", above 31", p};
        }
        f.instruments.push_back({bytes[p], static_cast<uint16_t>(p + 1)});
    }
    f.order_list = layout.order_list;
    f.orders.assign(bytes.begin() + layout.order_list,
                    bytes.begin() + layout.order_list + layout.order_count);
    f.pattern_table = layout.pattern_table;
    // Comes before the module is played, since play follows the order list and a ring of jumps
    // would give it no pattern to reach.
    if (auto error = check_orders(f)) {
        return error;
    }
    for (int k = 0; k < RAD_PATTERNS; ++k) {
        f.patterns[k].offset = rad_word(module, layout.pattern_table + 2u * k);
        // Offset 0 marks an empty pattern. It is not an error even if the order list names it, and
        // its figures stay zero.
        if (f.patterns[k].offset == 0) {
            continue;
        }
        if (auto error = read_pattern(module, k, f)) {
            return error;
        }
        f.total.add(f.patterns[k].counts);
    }
    // Left until every check has passed. No result here is not a fault: the module is still
    // accepted, and describe reports that play does not come back to the start.
    f.pass_ticks = pass_ticks(bytes);
    return std::nullopt;
}

// Plays the module until it is about to start a line for the second time, and returns that place
// with the number of ticks played before it. The count runs from the start of play, so it includes
// any lead-in before the repeated part. Returns nothing when the player refuses the module.
// Whatever was running on the global player or machine is lost.
std::optional<SongLoop> find_loop(const std::vector<uint8_t>& module)
{
    host::reset_machine();
    player_state = PlayerState{};
    if (!player_init(module.data(), static_cast<uint32_t>(module.size()))) {
        return std::nullopt;
    }
    // Which line plays next depends only on the order position and the line, whatever the
    // speeds, so the first pair met twice is where play goes round for good.
    std::vector<bool> seen(256 * RAD_PATTERN_LINES);
    // A reference to the global state, so the loop sees what each player_tick changes.
    const PlayerState& s = player_state;
    for (uint32_t tick = 0;; ++tick) {
        // A place is looked at only when the countdown is 0, with a new line due. On the other
        // ticks the same line is still in play and would be taken for a repeat.
        if (s.speed_countdown == 0) {
            const size_t place = s.order_pos * RAD_PATTERN_LINES + s.line;
            if (seen[place]) {
                return SongLoop{tick, s.order_pos, s.line};
            }
            seen[place] = true;
        }
        player_tick();
        // Nothing here reads the machine's trace, so it is emptied after each tick instead of
        // being left to pile up over the whole song.
        host::machine().trace.clear();
    }
}

// Gives a length only when the place met twice is the very start. With orders 0, 1, jump 1 and no
// pattern breaks, the first repeat is at position 1, so there is no pass to measure. A module the
// player refuses gives nothing as well.
std::optional<uint32_t> pass_ticks(const std::vector<uint8_t>& module)
{
    const std::optional<SongLoop> loop = find_loop(module);
    if (!loop || loop->order != 0 || loop->line != 0) {
        return std::nullopt;
    }
    return loop->ticks;
}

std::string describe(const FormatError& error)
{
    return "not a playable RAD 1.0 module: " + error.what + " (at offset " +
           std::to_string(error.offset) + ", " + hex(error.offset) + ")";
}

namespace {

// The set gives the numbers in rising order without duplicates; an empty set reads "none".
std::string list(const std::set<int>& values)
{
    std::string text;
    for (int v : values) {
        text += (text.empty() ? "" : " ") + std::to_string(v);
    }
    return text.empty() ? "none" : text;
}

const char* effect_name(int effect)
{
    switch (effect) {
        case 0x1:
            return "portamento up";
        case 0x2:
            return "portamento down";
        case 0x3:
            return "tone slide";
        case 0x5:
            return "tone slide + volume slide";
        case 0xA:
            return "volume slide";
        case 0xC:
            return "set volume";
        case 0xD:
            return "pattern break";
        case 0xF:
            return "set speed";
        default:
            return "no function";
    }
}

// Prints one row of the pattern table, for a single pattern or the total. The column widths match
// the heading line in describe, so change the two together.
void counts_row(std::ostringstream& out, const char* name, uint32_t offset, uint32_t bytes,
                const RecordCounts& c)
{
    char row[160];
    std::snprintf(row, sizeof row, "  %-8s %6u %6u %5d %7d %7d %6d %7d %4d %7d   %d-%d\n", name,
                  offset, bytes, c.line_records, c.note_records, c.note_and_instrument, c.note_only,
                  c.key_off_and_instrument, c.key_off, c.effect_only, c.fewest_per_line,
                  c.most_per_line);
    out << row;
}

}  // namespace

std::string describe(const ModuleFigures& f)
{
    std::ostringstream out;
    std::string signature;
    for (char c : f.signature) {
        // Bytes outside printable ASCII become dots. Where char is signed, bytes from 0x80 up are
        // negative and fail the first comparison.
        signature += c >= 0x20 && c < 0x7F ? c : '.';
    }
    out << "size           " << f.size << " bytes\n";
    out << "signature      \"" << signature << "\"\n";
    out << "version        " << hex(f.version) << "\n";
    out << "flags          " << hex(f.flags) << ": "
        << (f.description_bytes ? "description" : "no description") << ", speed "
        << (f.flags & RAD_FLAGS_SPEED) << "\n";
    if (f.description_bytes) {
        out << "description    " << *f.description_bytes << " bytes at 18, zero byte at "
            << 18 + *f.description_bytes << "\n";
    }
    out << "instruments    " << f.instruments.size() << " listed from " << f.instrument_list << ":";
    for (const auto& [number, offset] : f.instruments) {
        out << " " << number << "@" << offset;
    }
    out << "\n";
    out << "order list     " << f.orders.size() << " entries at " << f.order_list << ":";
    for (uint8_t entry : f.orders) {
        out << " "
            << (entry & RAD_ORDER_JUMP ? "jump " + std::to_string(entry & RAD_ORDER_TARGET)
                                       : std::to_string(entry));
    }
    out << "\n";
    out << "pattern table  at " << f.pattern_table << ":";
    // Collected while the patterns with data are printed, so that the empty ones can follow on the
    // same line.
    std::set<int> empty;
    for (int k = 0; k < RAD_PATTERNS; ++k) {
        if (f.patterns[k].offset) {
            out << " " << k << "@" << f.patterns[k].offset;
        } else {
            empty.insert(k);
        }
    }
    out << "; empty: " << list(empty) << "\n";
    out << "patterns       offset  bytes lines records note+in   note off+in  off  effect   per "
           "line\n";
    for (int k = 0; k < RAD_PATTERNS; ++k) {
        if (f.patterns[k].offset) {
            counts_row(out, std::to_string(k).c_str(), f.patterns[k].offset, f.patterns[k].bytes,
                       f.patterns[k].counts);
        }
    }
    // Empty patterns add 0. Patterns that share an offset are each counted in full, so this sum
    // can exceed the bytes the data takes in the module.
    uint32_t bytes = 0;
    for (const PatternFigures& p : f.patterns) {
        bytes += p.bytes;
    }
    // An offset means nothing for the total, so its column shows 0.
    counts_row(out, "total", 0, bytes, f.total);
    out << "notes          " << list(f.notes) << "\n";
    out << "octaves        " << list(f.octaves) << "\n";
    out << "channels       " << list(f.channels) << "\n";
    out << "instruments    referenced " << list(f.instruments_referenced) << "; undefined:";
    if (f.undefined_instruments.empty()) {
        out << " none";
    }
    for (const auto& [number, place] : f.undefined_instruments) {
        out << " " << number << " (first in pattern " << place.pattern << ", line " << place.line
            << ", channel " << place.channel << ")";
    }
    out << "\n";
    out << "effects\n";
    for (const auto& [effect, e] : f.effects) {
        char row[160];
        // The set is sorted, so its first and last elements are the smallest and largest
        // parameter.
        std::snprintf(row, sizeof row, "  %X %-26s %5d records (%d with a note), parameters %d-%d",
                      effect, effect_name(effect), e.records, e.with_note, *e.parameters.begin(),
                      *e.parameters.rbegin());
        out << row;
        // Up to eight different values are also listed one by one; with nine or more the range has
        // to do.
        if (e.parameters.size() <= 8) {
            out << ": " << list(e.parameters);
        }
        out << "\n";
    }
    if (f.pass_ticks) {
        // Dividing by 50.0 keeps the fraction: 2,625 ticks print as 52.50 s.
        char row[80];
        std::snprintf(row, sizeof row, "one pass       %u ticks, %.2f s at 50 ticks a second\n",
                      *f.pass_ticks, *f.pass_ticks / 50.0);
        out << row;
    } else {
        out << "one pass       never: play does not come back to order entry 0\n";
    }
    return out.str();
}

}  // namespace radinfo
