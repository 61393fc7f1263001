// The figures of a RAD 1.0 module, read by the same format reader as the player, with every
// limit of the format checked on the way.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace radinfo {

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
    std::optional<uint32_t> pass_ticks;  // empty when play never comes back to entry 0
};

// Reads and checks the module; the error when it is not a RAD 1.0 module or breaks a limit.
// Reads nothing outside the bytes.
std::optional<FormatError> read_figures(const std::vector<uint8_t>& module, ModuleFigures& figures);

// Where play goes round: the first line tick that meets an order position and line that an
// earlier line tick met, and the ticks before it.
struct SongLoop {
    uint32_t ticks;
    uint16_t order;
    uint8_t line;
};

// The loop, found by the player itself on the host machine; empty when it refuses the module.
std::optional<SongLoop> find_loop(const std::vector<uint8_t>& module);

// Ticks from the first line tick until play comes back to line 0 of order entry 0; empty when
// play never comes back.
std::optional<uint32_t> pass_ticks(const std::vector<uint8_t>& module);

std::string describe(const ModuleFigures& figures);
std::string describe(const FormatError& error);

}  // namespace radinfo
