// The RAD 1.0 module format as the player and the tools read it.
//
// Layout, all words little-endian, every position a 16-bit offset from the first byte:
//   0   16  signature text; bytes 0-3 "RAD " (words 0x4152, 0x2044), 4-15 not examined
//   16  1   version, 0x10
//   17  1   flags: 1------- a description follows, ---xxxxx initial speed (ticks a line)
//   18  ..  description up to and including its zero byte (only with flags bit 7)
//       ..  instrument list: number byte 1-31 + 11-byte record, repeated; a 0 number ends it
//       ..  order count N, then N entries: 0xxxxxxx pattern, 1xxxxxxx jump to position xxxxxxx
//       64  pattern table: 32 words, the offset of each pattern's data, 0 = empty pattern
// Pattern data: line records, ascending, each a line byte and one or more note records.
//   line byte        x------- last line record of the pattern, -xxxxxxx line 0-63
//   channel byte     x------- last note record of the line, ----xxxx channel 0-8
//   note byte        x------- instrument bit 4, -xxx---- octave, ----xxxx note 1-12, 15 off
//   command byte     xxxx---- instrument bits 0-3, ----xxxx effect
//   parameter byte   present exactly when the effect is not 0
//
// Nothing here reads outside [data, data + size): every reader checks that what it reads
// lies inside the module first.
#pragma once

#include <stdint.h>

constexpr uint32_t RAD_MAX_BYTES = 65536;  // 16-bit offsets reach no further
constexpr uint16_t RAD_HEADER_BYTES = 18;
constexpr uint16_t RAD_SIGNATURE_WORD_0 = 0x4152;  // "RA"
constexpr uint16_t RAD_SIGNATURE_WORD_2 = 0x2044;  // "D "
constexpr uint16_t RAD_VERSION_OFFSET = 16;
constexpr uint16_t RAD_FLAGS_OFFSET = 17;
constexpr uint8_t RAD_VERSION_1_0 = 0x10;
constexpr uint8_t RAD_FLAG_DESCRIPTION = 0x80;
constexpr uint8_t RAD_FLAGS_SPEED = 0x1F;
constexpr uint8_t RAD_INSTRUMENT_RECORD_BYTES = 11;
constexpr uint8_t RAD_INSTRUMENTS = 31;  // numbers 1-31
constexpr uint8_t RAD_PATTERNS = 32;
constexpr uint8_t RAD_PATTERN_LINES = 64;
constexpr uint8_t RAD_ORDER_JUMP = 0x80;
constexpr uint8_t RAD_ORDER_TARGET = 0x7F;
constexpr uint8_t RAD_LAST_RECORD = 0x80;  // on line bytes and channel bytes alike
constexpr uint8_t RAD_LINE_NUMBER = 0x7F;
constexpr uint8_t RAD_CHANNEL = 0x7F;  // the channel byte without its last-record flag
constexpr uint8_t RAD_NOTE_KEY_OFF = 15;

// The effect of a note record: the command byte's low four bits. The others have no function.
enum RadEffect : uint8_t {
    RAD_PORTAMENTO_UP = 0x1,
    RAD_PORTAMENTO_DOWN = 0x2,
    RAD_TONE_SLIDE = 0x3,
    RAD_TONE_SLIDE_VOLUME_SLIDE = 0x5,
    RAD_VOLUME_SLIDE = 0xA,
    RAD_SET_VOLUME = 0xC,
    RAD_PATTERN_BREAK = 0xD,
    RAD_SET_SPEED = 0xF,
};
// Volume slide parameters from 50 up raise the volume by (parameter - 50).
constexpr uint8_t RAD_VOLUME_SLIDE_UP_BASE = 50;

// A module held in place: its bytes and how many there are.
struct RadBytes {
    const uint8_t* data;
    uint32_t size;
};

inline bool rad_holds(RadBytes module, uint32_t offset, uint32_t count)
{
    return offset <= module.size && count <= module.size - offset;
}

// Callers make sure that offset and offset + 1 lie inside the module.
inline uint16_t rad_word(RadBytes module, uint32_t offset)
{
    return static_cast<uint16_t>(module.data[offset] | module.data[offset + 1] << 8);
}

enum class RadError : uint8_t {
    none,
    too_large,         // more than 65,536 bytes
    truncated_header,  // fewer than 18 bytes
    bad_signature,     // bytes 0-3 are not "RAD "
    bad_version,       // byte 16 is not 0x10
    unterminated_description,
    truncated_instrument_list,
    truncated_order_list,
    no_orders,  // order count 0
    truncated_pattern_table,
};

// Where the sections begin, found by the walk that start-up makes. When error is not none,
// error_offset is where the walk stopped and the other fields are not meaningful.
struct RadLayout {
    RadError error;
    uint32_t error_offset;
    uint8_t flags;
    uint16_t instrument_list;
    uint16_t order_count;
    uint16_t order_list;
    uint16_t pattern_table;
};

// Checks the header and walks the description, the instrument list and the order list up to
// the end of the pattern table. Everything it names lies inside the module.
RadLayout rad_read_layout(RadBytes module);

// What the error means, for a message: "order count is 0". The show never says it, so its
// text stays out of a program that does not call it (a file of its own in the library).
const char* rad_error_text(RadError error);

// One note record as stored.
struct RadNoteRecord {
    uint8_t channel_byte;
    uint8_t note;
    uint8_t command;
    uint8_t parameter;  // 0 when the effect is 0 and there is no parameter byte
    uint8_t bytes;      // 3, or 4 with a parameter byte
};

inline uint8_t rad_effect(uint8_t command)
{
    return command & 0x0F;
}
inline uint8_t rad_instrument(uint8_t note, uint8_t command)
{
    return static_cast<uint8_t>((note & 0x80) >> 3 | command >> 4);
}

// False when the record does not lie wholly inside the module.
bool rad_read_note(RadBytes module, uint32_t offset, RadNoteRecord& record);

// The offset just past the line record at offset (its line byte and all its note records),
// or 0 when the record runs past the module's end.
uint32_t rad_line_end(RadBytes module, uint32_t offset);
