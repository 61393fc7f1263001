/*
 * Takes a module's bytes apart from front to back and turns the findings into text. module_figures
 * reads the header, instruments, order list and pattern table, walk_patterns then follows the
 * stored patterns and has count_record tally their note records, and play_passes runs the song for
 * its ticks and pitches. They all fill one Figures, and the order matters: the tally looks up the
 * instruments, and the later steps use the order list and pattern offsets. figures_report only
 * formats the result. Module bytes are read through Bytes, so a truncated module throws.
 */
#include "tools/radc/rad_figures.h"

#include "tools/radc/module_bytes.h"
#include "tools/radc/rad_pass.h"

#include <sstream>
#include <stdexcept>

namespace radc {
namespace {

// What one note record uses: channel, note, octave, instrument, effect and parameter.
void count_record(Figures& f, const NotePlace& r)
{
    const int note = r.note_byte & 0x0F;
    const int effect = r.command & 0x0F;
    // The instrument number has five bits: bit 7 of the note byte on top, the command's high four
    // bits below. Note byte 0x91 with command 0x23 is note 1, octave 1, instrument 16 + 2 = 18,
    // effect 3. A zero note byte gives instrument 0 whatever the command holds. The result is at
    // most 31, so it fits instrument_references.
    const int instrument = r.note_byte ? (r.note_byte >> 7) << 4 | r.command >> 4 : 0;
    f.channels_used |= static_cast<uint16_t>(1 << r.channel);
    if (r.note_byte == 0) {
        ++f.effect_only;
    } else {
        f.notes_used |= static_cast<uint16_t>(1 << note);
        // The octave bits count for notes 1 to 12 only; a key-off would otherwise add octaves that
        // no note uses.
        if (note >= 1 && note <= 12) {
            f.octaves_used |= static_cast<uint16_t>(1 << ((r.note_byte >> 4) & 7));
        }
        if (instrument) {
            ++f.note_and_instrument;
        } else if (note == 15) {
            ++f.key_off_without_instrument;
        } else {
            ++f.note_without_instrument;
        }
    }
    if (instrument) {
        ++f.instrument_references[instrument];
        // An undefined instrument stays in the reference count above; its place is kept as well,
        // so that the report can name it.
        bool defined = false;
        for (const auto& e : f.instruments) {
            defined |= e.number == instrument;
        }
        if (!defined) {
            f.undefined_instrument_references.push_back(r);
        }
    }
    if (effect) {
        EffectFigures& e = f.effects[effect];
        ++e.records;
        e.parameters.set(r.parameter);
        if (r.note_byte) {
            ++e.with_note;
        }
    }
}

// Bit 7 of a line byte marks the pattern's last line, and bit 7 of a channel byte the line's last
// record. Both loops read before they test, so a stored pattern has at least one line and a line
// at least one record. A missing flag cannot loop for ever: i only grows, and Bytes throws at the
// module's end.
void walk_patterns(const Bytes& b, Figures& f)
{
    // Starts above any real count so that the first line replaces it.
    f.min_records_per_line = 1 << 30;
    // The table is 32 two-byte offsets, so the first pattern is expected 64 bytes after its start.
    size_t expected_start = f.pattern_table + 64;
    size_t end = expected_start;
    for (int p = 0; p < 32; ++p) {
        f.last_flag_line[p] = -1;
        size_t i = f.pattern_offsets[p];
        // Offset 0 marks a pattern that is not stored; it leaves expected_start alone, so it makes
        // no gap.
        if (i == 0) {
            continue;
        }
        if (i != expected_start) {
            f.patterns_back_to_back = false;
        }
        const size_t start = i;
        // -2 means no F seen yet, -1 that the channel varies. No channel equals -1, so that
        // verdict sticks: F on channels 2, 3, 3 gives 2, -1, -1.
        int speed_channel = -2;
        int previous_line = -1;
        for (bool last_line = false; !last_line;) {
            uint8_t line_byte = b.at(i++);
            int line = line_byte & 0x7F;
            last_line = line_byte & 0x80;
            // A repeated number also fails, and the seven-bit field can hold 64 to 127, past a
            // pattern's last line.
            if (line <= previous_line || line > 63) {
                f.lines_ascending = false;
            }
            previous_line = line;
            ++f.line_records[p];
            if (last_line) {
                f.last_flag_line[p] = line;
            }
            int records = 0;
            int speed_records = 0;
            for (bool last_note = false; !last_note;) {
                uint8_t channel_byte = b.at(i);
                uint8_t note_byte = b.at(i + 1);
                uint8_t command = b.at(i + 2);
                int effect = command & 0x0F;
                // Without an effect the record is three bytes long, and the byte at i + 3 already
                // belongs to whatever follows.
                uint8_t parameter = effect ? b.at(i + 3) : 0;
                int channel = channel_byte & 0x0F;
                last_note = channel_byte & 0x80;
                i += record_size(b, i);
                ++records;
                NotePlace place{p, line, channel, note_byte, command, parameter};
                // Both counters have already been raised, so 1 and 1 mean the first record of the
                // pattern's first line.
                if (f.line_records[p] == 1 && records == 1 && !f.order.empty() && p == f.order[0]) {
                    f.first_record = place;
                }
                count_record(f, place);
                if (effect == 0x0F) {
                    ++speed_records;
                    speed_channel = speed_channel == -2 || speed_channel == channel ? channel : -1;
                    if (parameter != ((line & 1) ? 4 : 3)) {
                        f.swing = false;
                    }
                }
            }
            // A line with no F, or with several, breaks both the swing and the single speed
            // channel.
            if (speed_records != 1) {
                f.swing = false;
                speed_channel = -1;
            }
            f.note_records += records;
            if (records < f.min_records_per_line) {
                f.min_records_per_line = records;
            }
            if (records > f.max_records_per_line) {
                f.max_records_per_line = records;
            }
        }
        f.speed_channel[p] = speed_channel < 0 ? -1 : speed_channel;
        f.pattern_bytes[p] = i - start;
        expected_start = i;
        end = i;
    }
    // end is where the highest-numbered stored pattern stops, or the end of the table when there
    // is none; bytes after it count as a gap.
    if (end != b.m.size()) {
        f.patterns_back_to_back = false;
    }
    if (f.note_records == 0) {
        f.min_records_per_line = 0;
    }
}

}  // namespace

Figures module_figures(const std::vector<uint8_t>& module)
{
    Bytes b{module};
    Figures f;
    f.size = module.size();
    // Words are low byte first, so "RA" reads as 0x4152 and "D " as 0x2044.
    if (b.word(0) != 0x4152 || b.word(2) != 0x2044) {
        throw std::runtime_error("no \"RAD \" signature");
    }
    f.version = b.at(16);
    f.flags = b.at(17);
    size_t p = 18;
    // Flag bit 7 says a zero-terminated description follows; without it there is not even a zero
    // byte to skip.
    if (f.flags & 0x80) {
        while (b.at(p) != 0) {
            ++p;
        }
        f.description_bytes = p - 18;
        ++p;
    }
    f.instrument_list = p;
    // An entry is a number byte and 11 register bytes, and number 0 ends the list. With no
    // description, one instrument and two order entries, the list starts at 18, its zero is at 30,
    // the order count at 31, the pattern table at 34, and the first pattern is due at 98.
    for (uint8_t n; (n = b.at(p)) != 0; p += 12) {
        Figures::InstrumentEntry e{n, p + 1, {}};
        for (int i = 0; i < 11; ++i) {
            e.registers[i] = b.at(p + 1 + i);
        }
        f.instruments.push_back(e);
    }
    f.instrument_list_end = p++;
    f.order_count_offset = p;
    size_t count = b.at(p++);
    for (size_t i = 0; i < count; ++i) {
        // Entries are kept raw, jump bit included, because the pass needs it.
        f.order.push_back(b.at(p + i));
    }
    f.pattern_table = p + count;
    for (int k = 0; k < 32; ++k) {
        f.pattern_offsets[k] = b.word(f.pattern_table + 2 * k);
    }
    walk_patterns(b, f);
    play_passes(module, f);
    return f;
}

std::string figures_report(const Figures& f)
{
    std::ostringstream o;
    auto range = [](const PitchRange& r) {
        return r.low > r.high ? std::string("none")
                              : std::to_string(r.low) + "-" + std::to_string(r.high);
    };
    auto bits = [](unsigned mask) {
        std::string s;
        for (int i = 0; i < 32; ++i) {
            if (mask >> i & 1) {
                s += (s.empty() ? "" : " ") + std::to_string(i);
            }
        }
        return s;
    };
    // The casts make the bytes print as numbers, not characters. std::hex stays set on the stream,
    // so std::dec must follow or later figures come out in hexadecimal.
    o << "size " << f.size << " bytes, version 0x" << std::hex << int(f.version) << ", flags 0x"
      << int(f.flags) << std::dec << ", speed " << (f.flags & 0x1F) << "\n";
    o << "description " << f.description_bytes << " bytes, instrument list at " << f.instrument_list
      << "-" << f.instrument_list_end << "\n";
    for (const auto& e : f.instruments) {
        o << "  instrument " << e.number << " at " << e.offset << "\n";
    }
    o << "order count at " << f.order_count_offset << ":";
    for (uint8_t e : f.order) {
        o << " " << int(e);
    }
    o << "\npattern table at " << f.pattern_table << "\n";
    for (int k = 0; k < 32; ++k) {
        if (!f.pattern_offsets[k]) {
            continue;
        }
        o << "  pattern " << k << " at " << f.pattern_offsets[k] << ", " << f.pattern_bytes[k]
          << " bytes, " << f.line_records[k] << " lines, last flag on line " << f.last_flag_line[k]
          << ", speed on channel " << f.speed_channel[k] << "\n";
    }
    o << (f.patterns_back_to_back ? "patterns back to back to the end"
                                  : "patterns NOT back to back")
      << (f.lines_ascending ? "" : ", lines NOT ascending") << "\n";
    o << f.note_records << " note records, " << f.min_records_per_line << "-"
      << f.max_records_per_line << " a line: " << f.note_and_instrument << " note+instrument, "
      << f.key_off_without_instrument << " key-off alone, " << f.note_without_instrument
      << " other notes alone, " << f.effect_only << " effect only\n";
    o << "notes " << bits(f.notes_used) << "; octaves " << bits(f.octaves_used) << "; channels "
      << bits(f.channels_used) << "\ninstruments referenced:";
    // Starts at 1 because count_record does not count instrument 0; the effect loop below does the
    // same.
    for (int i = 1; i < 32; ++i) {
        if (f.instrument_references[i]) {
            o << " " << i << "x" << f.instrument_references[i];
        }
    }
    o << "\n";
    for (const NotePlace& u : f.undefined_instrument_references) {
        o << "  undefined instrument at pattern " << u.pattern << " line " << u.line << " channel "
          << u.channel << "\n";
    }
    for (int e = 1; e < 16; ++e) {
        const EffectFigures& x = f.effects[e];
        if (!x.records) {
            continue;
        }
        o << "effect " << std::hex << std::uppercase << e << std::dec << ": " << x.records << " ("
          << x.with_note << " with a note), parameters";
        for (int v = 0; v < 256; ++v) {
            if (x.parameters[v]) {
                o << " " << v;
            }
        }
        o << "\n";
    }
    o << (f.swing ? "swing: F3 on even lines, F4 on odd lines\n" : "no steady swing\n");
    o << "one pass " << f.ticks_per_pass << " ticks; slide pitch " << range(f.slide_pitch)
      << ", note pitch " << range(f.note_pitch) << ", tone targets " << range(f.tone_target)
      << "\n";
    return o.str();
}

}  // namespace radc
