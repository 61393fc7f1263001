// The figures of a RAD 1.0 module: read by the player's own format reader, with every limit
// of the format checked on the way, and measured by playing it with the player itself on the
// virtual PC (module_play.h). radinfo and radc print them; the tests check the tune's.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace music_host {

// What breaks the format, and where.
struct FormatError {
    std::string what;
    uint32_t offset;
};

struct RecordCounts {
    int line_records = 0;
    int note_records = 0;
    int note_and_instrument = 0;
    int note_only = 0;  // a note 1-12 without instrument
    int key_off_and_instrument = 0;
    int key_off = 0;
    int effect_only = 0;  // note byte 0
    int fewest_per_line = 0;
    int most_per_line = 0;

    void add(const RecordCounts& other);
};

struct PatternFigures {
    uint16_t offset = 0;  // 0: empty
    uint32_t bytes = 0;
    RecordCounts counts;
};

struct EffectFigures {
    int records = 0;
    int with_note = 0;
    std::set<int> parameters;
};

struct Place {
    int pattern;
    int line;
    int channel;
};

// The lowest and highest of a set of pitches (block x 344 + fnum - 342).
struct PitchRange {
    int low = 0x10000;  // none yet while low > high
    int high = -1;
    void add(int pitch);
};

// Where play goes round: the first line tick that meets an order position and line that an
// earlier line tick met, and the ticks before it.
struct SongLoop {
    uint32_t ticks;
    uint16_t order;
    uint8_t line;
};

struct ModuleFigures {
    uint32_t size = 0;
    std::string signature;  // bytes 0-15
    uint8_t version = 0;
    uint8_t flags = 0;
    std::optional<uint32_t> description_bytes;  // without its zero byte
    uint16_t instrument_list = 0;
    std::vector<std::pair<int, uint16_t>> instruments;  // number, record offset, as listed
    uint16_t order_list = 0;
    std::vector<uint8_t> orders;
    uint16_t pattern_table = 0;
    std::array<PatternFigures, 32> patterns;
    RecordCounts total;
    std::set<int> notes, octaves, channels, instruments_referenced;
    std::map<int, Place> undefined_instruments;  // number, first place that names it
    std::map<int, EffectFigures> effects;
    // Measured by the player on the virtual PC, from the first line tick on.
    std::optional<SongLoop> loop;
    std::optional<uint32_t> pass_ticks;  // the loop's ticks when it is back at entry 0, line 0
    // Up to the loop and once more round it, as the player goes on: the pitches the channels
    // that have sounded stand at after each tick, and the targets of the tone slides.
    PitchRange pitches;
    PitchRange tone_targets;
};

// Reads and checks the module; the error when it is not a RAD 1.0 module or breaks a limit.
// Reads nothing outside the bytes.
std::optional<FormatError> read_figures(const std::vector<uint8_t>& module, ModuleFigures& figures);

// What playing shows: loop, pass_ticks, pitches and tone_targets of figures. A module that
// player_init refuses gives none of them.
void play_figures(const std::vector<uint8_t>& module, ModuleFigures& figures);

// The loop alone, for programs that play a module.
std::optional<SongLoop> find_loop(const std::vector<uint8_t>& module);

std::string describe(const ModuleFigures& figures);
std::string describe(const FormatError& error);

}  // namespace music_host
