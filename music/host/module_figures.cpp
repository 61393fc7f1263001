/*
 * Checks a RAD module record by record while gathering figures about it, then plays it on the host
 * machine to find its loop and pitch ranges. read_figures gets the layout from rad_read_layout,
 * fills the lists in ModuleFigures and lets check_orders and read_pattern refuse what breaks the
 * format; a module that passes them all goes on to play_figures. The first fault ends the reading
 * and comes back as a FormatError with its byte offset, so the result has to be looked at before
 * the figures are used. describe turns either outcome into text.
 */
#include "music/host/module_figures.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "music/host/module_play.h"
#include "music/pitch_effects.h"
#include "music/player_state.h"
#include "music/rad_format.h"
#include "platform/host/machine.h"

namespace music_host {
namespace {

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

FormatError error_of(const RadLayout& layout)
{
    return {rad_error_text(layout.error), layout.error_offset};
}

// Reports the first entry that names no pattern, directly or through its jumps. Each jump is
// followed until it lands on a pattern entry; whether that entry's pattern number is in range is
// tested when the outer loop comes to it. The offset reported is that of the entry the search
// began from, not of the link that failed.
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
        // Holds the positions passed on the way, so a circle of jumps ends the search. With
        // entries "pattern 5, jump to 2, jump to 1", the search from position 1 adds 2, comes back
        // to 1, fails to insert it and reports entry 1. A jump to itself fails on the first
        // insert.
        std::set<size_t> seen = {pos};
        for (size_t next = entry & RAD_ORDER_TARGET;; next = f.orders[next] & RAD_ORDER_TARGET) {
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

// Walks one pattern's line records, and the note records within each, until a line record carries
// the last-record flag. The pattern's offset, the pattern table's offset and the instrument list
// must already be in f. Counts and sets are filled along the way, so after an error they hold what
// was met before it.
std::optional<FormatError> read_pattern(RadBytes module, int number, ModuleFigures& f)
{
    PatternFigures& pattern = f.patterns[number];
    const std::string name = "pattern " + std::to_string(number);
    // Pattern data has to start behind the table of 2-byte offsets and inside the module. The
    // error points at the table entry, since that is where the bad offset is stored.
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
        do {
            // p stays on the record's first byte until all checks are done, so the errors below
            // can name that byte, or p + 1 for the note byte.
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
            // A zero note byte means the record has only an effect, and its instrument then counts
            // as 0 whatever the command byte holds. A note byte that is not zero must have a valid
            // low half: 0x35 is note 5 in octave 3, while 0x30 is refused as note 0.
            const int instrument = r.note != 0 ? rad_instrument(r.note, r.command) : 0;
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
                f.octaves.insert((r.note >> 4) & 7);
                const bool key_off = note == RAD_NOTE_KEY_OFF;
                // Picks one of four counters by key-off or note, and with or without an
                // instrument; together with effect_only above, each record lands in exactly one of
                // them.
                ++(key_off ? (instrument ? counts.key_off_and_instrument : counts.key_off)
                           : (instrument ? counts.note_and_instrument : counts.note_only));
            }
            if (instrument != 0) {
                f.instruments_referenced.insert(instrument);
            }
            // Effect 0 counts as no effect. A map entry is created here together with its first
            // parameter, so its parameter set is not empty when describe takes the lowest and
            // highest from it.
            if (const int effect = rad_effect(r.command); effect != 0) {
                EffectFigures& e = f.effects[effect];
                ++e.records;
                e.with_note += r.note != 0;
                e.parameters.insert(r.parameter);
            }
            // Keeps only the first place where an unlisted instrument is used; read_figures goes
            // through the patterns in ascending order, so that is the lowest pattern number.
            if (instrument != 0 && !f.undefined_instruments.count(instrument) &&
                std::none_of(f.instruments.begin(), f.instruments.end(),
                             [&](const auto& i) { return i.first == instrument; })) {
                f.undefined_instruments[instrument] = {number, line, channel};
            }
            p += r.bytes;
        } while (!(r.channel_byte & RAD_LAST_RECORD));
        counts.note_records += records;
        // Zero stands for "no line yet": a line read to its end has at least one record, so zero
        // cannot be a real minimum. Lines of 3, 1 and 4 records give 3, 1, 1.
        counts.fewest_per_line =
            counts.fewest_per_line ? std::min(counts.fewest_per_line, records) : records;
        counts.most_per_line = std::max(counts.most_per_line, records);
        if (line_byte & RAD_LAST_RECORD) {
            break;
        }
    }
    // Set only once the last line has been read, so it covers the whole pattern, line bytes
    // included.
    pattern.bytes = p - pattern.offset;
    return std::nullopt;
}

}  // namespace

void RecordCounts::add(const RecordCounts& other)
{
    line_records += other.line_records;
    note_records += other.note_records;
    note_and_instrument += other.note_and_instrument;
    note_only += other.note_only;
    key_off_and_instrument += other.key_off_and_instrument;
    key_off += other.key_off;
    effect_only += other.effect_only;
    // Counts without any line have a fewest of 0, which would otherwise win the minimum and wipe
    // out the real one.
    if (other.line_records) {
        fewest_per_line = fewest_per_line ? std::min(fewest_per_line, other.fewest_per_line)
                                          : other.fewest_per_line;
        most_per_line = std::max(most_per_line, other.most_per_line);
    }
}

// Fills f from the file's bytes, or returns the first fault. A refused layout leaves f as the
// caller had it; a later fault leaves it partly filled. The steps build on each other:
// check_orders needs the orders, and read_pattern needs the instruments and the pattern table.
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
        // The description lies between the header and the instrument list, less its closing zero
        // byte. With an 18-byte header and the list at 100, that is 81 bytes, and the zero byte is
        // at 99.
        f.description_bytes = layout.instrument_list - RAD_HEADER_BYTES - 1u;
    }
    f.instrument_list = layout.instrument_list;
    // Steps over a number byte and its record at a time until a zero number. There is no size test
    // here: the loop relies on the accepted layout for a list that closes inside the module. The
    // offset kept is that of the record, one past its number.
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
    if (auto error = check_orders(f)) {
        return error;
    }
    for (int k = 0; k < RAD_PATTERNS; ++k) {
        f.patterns[k].offset = rad_word(module, layout.pattern_table + 2u * k);
        // Offset 0 marks an empty pattern, which is neither read nor counted. An order entry may
        // still name one, as check_orders looks only at the number's range.
        if (f.patterns[k].offset == 0) {
            continue;
        }
        if (auto error = read_pattern(module, k, f)) {
            return error;
        }
        f.total.add(f.patterns[k].counts);
    }
    play_figures(bytes, f);
    return std::nullopt;
}

// The two bounds are tested separately so that the first pitch can set both; describe takes a low
// above the high as a range with nothing in it.
void PitchRange::add(int pitch)
{
    low = pitch < low ? pitch : low;
    high = pitch > high ? pitch : high;
}

// Plays the module tick by tick until a place in the song comes up again, then once more round
// that loop, noting pitches and slide targets after each tick. It works on the shared host machine
// and player_state, so it disturbs whatever else is using them. If the module cannot be started, f
// stays as it was.
void play_figures(const std::vector<uint8_t>& module, ModuleFigures& f)
{
    ModulePlay play;
    if (!start_module(module.data(), static_cast<uint32_t>(module.size()), play)) {
        return;
    }
    host::machine().opl2.make_samples = false;
    // Which line plays next depends only on the order position and the line, whatever the
    // speeds, so the first pair met twice is where play goes round for good.
    constexpr uint32_t NOT_MET = UINT32_MAX;
    std::vector<uint32_t> met_at(256 * RAD_PATTERN_LINES, NOT_MET);
    const PlayerState& s = player_state;
    // A tone slide's target is written by its note record alone, so a new value is a target
    // given, even to a slide that reached it within its first tick.
    Pitch targets[PLAYER_CHANNELS] = {};
    uint32_t end = NOT_MET;  // once round the loop after it was found
    for (uint32_t tick = 0; tick != end; ++tick) {
        // The place is noted before the tick is played, and only when the countdown is at 0, so
        // that the further ticks of the same line are not taken for a second meeting.
        if (s.speed_countdown == 0 && !f.loop) {
            const size_t place = s.order_pos * RAD_PATTERN_LINES + s.line;
            if (met_at[place] != NOT_MET) {
                f.loop = SongLoop{tick, s.order_pos, s.line};
                // A pass has a length only if the first place met again is the very start of the
                // song. A song that loops back to a later entry gets a loop but no pass_ticks.
                if (place == 0) {
                    f.pass_ticks = tick;
                }
                // A place met at ticks 384 and 1920 gives a loop of 1536 ticks, so play ends at
                // 3456. The extra round matters because channels enter it with the state the first
                // one left, and slides can then reach other pitches.
                end = tick + (tick - met_at[place]);
            }
            met_at[place] = tick;
        }
        play_ticks(play, 1);
        for (uint8_t channel = 0; channel < PLAYER_CHANNELS; ++channel) {
            const ChannelState& c = s.channels[channel];
            // A channel with both frequency bytes at zero is left out, so it does not count as a
            // pitch.
            if (c.freq_low != 0 || c.freq_high != 0) {
                f.pitches.add(get_pitch(channel));
            }
            if (c.tone_active || c.tone_target != targets[channel]) {
                f.tone_targets.add(c.tone_target);
                targets[channel] = c.tone_target;
            }
        }
    }
}

// Plays the module without the checks of read_figures. The result is empty when the module cannot
// be started.
std::optional<SongLoop> find_loop(const std::vector<uint8_t>& module)
{
    ModuleFigures f;
    play_figures(module, f);
    return f.loop;
}

std::string describe(const FormatError& error)
{
    return "not a playable RAD 1.0 module: " + error.what + " (at offset " +
           std::to_string(error.offset) + ", " + hex(error.offset) + ")";
}

namespace {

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
        case RAD_PORTAMENTO_UP:
            return "portamento up";
        case RAD_PORTAMENTO_DOWN:
            return "portamento down";
        case RAD_TONE_SLIDE:
            return "tone slide";
        case RAD_TONE_SLIDE_VOLUME_SLIDE:
            return "tone slide + volume slide";
        case RAD_VOLUME_SLIDE:
            return "volume slide";
        case RAD_SET_VOLUME:
            return "set volume";
        case RAD_PATTERN_BREAK:
            return "pattern break";
        case RAD_SET_SPEED:
            return "set speed";
        default:
            return "no function";
    }
}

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
        // Bytes outside printable ASCII become dots, whether char is signed or not: 0xE9 is either
        // -23 or 233 and fails one of the two tests.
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
    std::set<int> empty;
    for (int k = 0; k < RAD_PATTERNS; ++k) {
        if (f.patterns[k].offset) {
            out << " " << k << "@" << f.patterns[k].offset;
        } else {
            empty.insert(k);
        }
    }
    out << "; empty: " << list(empty) << "\n";
    // The column titles are spaced by hand to fit the widths in counts_row's format; change the
    // two together.
    out << "patterns       offset  bytes lines records note+in   note off+in  off  effect   per "
           "line\n";
    for (int k = 0; k < RAD_PATTERNS; ++k) {
        if (f.patterns[k].offset) {
            counts_row(out, std::to_string(k).c_str(), f.patterns[k].offset, f.patterns[k].bytes,
                       f.patterns[k].counts);
        }
    }
    // Adds up the sizes pattern by pattern, so data shared by two patterns counts twice.
    uint32_t bytes = 0;
    for (const PatternFigures& p : f.patterns) {
        bytes += p.bytes;
    }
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
        std::snprintf(row, sizeof row, "  %X %-26s %5d records (%d with a note), parameters %d-%d",
                      effect, effect_name(effect), e.records, e.with_note, *e.parameters.begin(),
                      *e.parameters.rbegin());
        out << row;
        // Up to eight different parameters are listed after the range; with more, the range alone
        // has to do.
        if (e.parameters.size() <= 8) {
            out << ": " << list(e.parameters);
        }
        out << "\n";
    }
    if (f.pass_ticks) {
        char row[80];
        std::snprintf(row, sizeof row, "one pass       %u ticks, %.2f s at 50 ticks a second\n",
                      *f.pass_ticks, *f.pass_ticks / 50.0);
        out << row;
    } else {
        out << "one pass       never: play does not come back to order entry 0";
        if (f.loop) {
            out << "; it goes round from order entry " << f.loop->order << ", line "
                << int{f.loop->line} << " on, after " << f.loop->ticks << " ticks";
        }
        out << "\n";
    }
    auto range = [](const PitchRange& r) {
        return r.low > r.high ? std::string("none")
                              : std::to_string(r.low) + "-" + std::to_string(r.high);
    };
    out << "pitches        " << range(f.pitches) << " played, tone slide targets "
        << range(f.tone_targets) << " (the chip's blocks reach 0-2751)\n";
    return out.str();
}

}  // namespace music_host
