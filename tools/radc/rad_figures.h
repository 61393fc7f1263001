// The figures of a RAD 1.0 module: its layout, what its note records use, and what one pass
// through the order list does (ticks, and the pitches the slides reach). radc prints them and the
// tune's test checks them.
#pragma once

#include <stdint.h>

#include <array>
#include <bitset>
#include <string>
#include <vector>

namespace radc {

struct EffectFigures {
    int records = 0;
    int with_note = 0;
    std::bitset<256> parameters;  // the parameter values used
};

struct NotePlace {
    int pattern = -1;
    int line = -1;
    int channel = -1;
    uint8_t note_byte = 0;
    uint8_t command = 0;  // the instrument/effect byte
    uint8_t parameter = 0;
};

struct PitchRange {
    int low = 0x10000;  // no value yet while low > high
    int high = -1;
    void add(int p)
    {
        if (p < low) {
            low = p;
        }
        if (p > high) {
            high = p;
        }
    }
};

struct Figures {
    size_t size = 0;
    uint8_t version = 0;
    uint8_t flags = 0;
    size_t description_bytes = 0;  // text bytes before the zero byte
    size_t instrument_list = 0;    // offset of the first entry
    struct InstrumentEntry {
        int number;
        size_t offset;  // of the 11-byte record
        std::array<uint8_t, 11> registers;
    };
    std::vector<InstrumentEntry> instruments;
    size_t instrument_list_end = 0;  // offset of the terminating zero
    size_t order_count_offset = 0;
    std::vector<uint8_t> order;
    size_t pattern_table = 0;
    std::array<uint16_t, 32> pattern_offsets{};
    std::array<size_t, 32> pattern_bytes{};
    std::array<int, 32> line_records{};
    std::array<int, 32> last_flag_line{};  // line number of the record flagged last, -1 if none
    bool lines_ascending = true;
    bool patterns_back_to_back = true;  // in number order, the last ending at the module's end

    int note_records = 0;
    int min_records_per_line = 0;
    int max_records_per_line = 0;
    int note_and_instrument = 0;
    int key_off_without_instrument = 0;
    int note_without_instrument = 0;  // other than key-off
    int effect_only = 0;
    uint16_t notes_used = 0;     // bit n: note n
    uint16_t octaves_used = 0;   // over notes 1-12
    uint16_t channels_used = 0;  // bit c: channel c
    std::array<int, 32> instrument_references{};
    std::vector<NotePlace> undefined_instrument_references;
    NotePlace first_record;  // of the pattern named by order entry 0
    std::array<EffectFigures, 16> effects{};
    std::array<int, 32> speed_channel{};  // the channel of the one F per line, -1 if it varies
    bool swing = true;                    // F03 on even lines and F04 on odd lines throughout

    long ticks_per_pass = 0;  // until line 0 of order entry 0 plays again
    PitchRange slide_pitch;   // every Pitch the slides write
    PitchRange note_pitch;    // every Pitch a struck note starts at
    PitchRange tone_target;   // every target a tone slide is given
};

// Throws std::runtime_error when the module reaches outside its bytes.
Figures module_figures(const std::vector<uint8_t>& module);

std::string figures_report(const Figures& f);

}  // namespace radc
