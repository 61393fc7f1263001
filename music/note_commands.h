// What one note record does to its channel: key off, instrument, key on, effect command.
#pragma once

#include <stdint.h>

// Frequency numbers of notes 1-12 (C# up to the C at the top of the octave); the octave is
// the chip's block.
extern const uint16_t NOTE_FNUMS[12];

// Either play goes on, or a pattern break asks to resume at break_line of the next pattern.
struct NoteOutcome {
    bool pattern_break;
    uint8_t break_line;  // 0..63
};

// One decoded note record: channel 0-8, the note byte, the instrument/effect byte, and the
// parameter (0 when the effect is 0).
NoteOutcome play_note(uint8_t channel, uint8_t note, uint8_t command, uint8_t parameter);

// Writes instrument 1-31's eleven register values into the channel; an undefined
// instrument writes nothing.
void load_instrument(uint8_t channel, uint8_t instrument);
