// The places where the player corrects a module that breaks the format, so that it reads
// nothing outside the module and every tick ends. The show plays on without a word; a program
// built with PLAYER_GUARD_OBSERVED may be told (a module player that reports what it had to
// correct). INTRO.EXE is built without it: a listener nobody sets costs it about 500 bytes.
#pragma once

#include <stdint.h>

enum class PlayerGuard : uint8_t {
    instrument_number,  // value: a number above 31 in the instrument list, stepped over
    order_pattern,      // value: an order entry naming a pattern above 31, or a jump at
                        // position 0: played as an empty pattern
    order_jump_past,    // value: a jump's target past the order list: position 0 instead
    order_jump_circle,  // value: the jumps followed; they only lead to each other, and play
                        // gives up on an empty pattern
    pattern_past_end,   // value: the offset where the pattern's data runs past the module's
                        // end; the pattern ends there
    instrument_record,  // value: an instrument whose record, indexed by a start-up on an
                        // earlier module, lies past this module's end: nothing is loaded
    channel,            // value: a note record's channel 9-15; the record is ignored
    note,               // value: a struck note 13, 14 or 0: keyed off, never keyed on
    pitch,              // value: a pitch beyond 0..2751, written at the chip's ends
};

constexpr uint8_t GUARD_NO_CHANNEL = 0xFF;

#if !defined(PLAYER_GUARD_OBSERVED)
inline void player_guard(PlayerGuard, uint8_t, uint16_t) {}
#else
// Called at each correction with the channel it concerns (GUARD_NO_CHANNEL for none); the
// song position is in player_state. Null: nobody listens.
extern void (*player_guard_observer)(PlayerGuard guard, uint8_t channel, uint16_t value);

inline void player_guard(PlayerGuard guard, uint8_t channel, uint16_t value)
{
    if (player_guard_observer) {
        player_guard_observer(guard, channel, value);
    }
}
#endif
