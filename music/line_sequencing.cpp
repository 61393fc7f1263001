#include "music/line_sequencing.h"

#include "music/note_commands.h"
#include "music/pitch_effects.h"
#include "music/player_guard.h"
#include "music/player_state.h"

namespace {

// The record at line_ptr, or false when no record is left in the pattern. A pattern table
// word pointing outside the module ends the pattern like its last record would.
bool waiting_line_byte(uint8_t& line_byte)
{
    PlayerState& s = player_state;
    if (s.line_ptr == 0) {
        return false;
    }
    if (s.line_ptr >= s.module.size) {
        player_guard(PlayerGuard::pattern_past_end, GUARD_NO_CHANNEL, s.line_ptr);
        s.line_ptr = 0;
        return false;
    }
    line_byte = s.module.data[s.line_ptr];
    return true;
}

// Plays the due line's note records; true when one of them broke the pattern, with its
// target in break_line. A record running past the module's end ends the pattern there.
bool play_line(uint8_t line_byte, uint8_t& break_line)
{
    PlayerState& s = player_state;
    uint32_t p = s.line_ptr + 1u;
    RadNoteRecord record;
    do {
        if (!rad_read_note(s.module, p, record)) {
            player_guard(PlayerGuard::pattern_past_end, GUARD_NO_CHANNEL, static_cast<uint16_t>(p));
            s.line_ptr = 0;
            return false;
        }
        p += record.bytes;
        const NoteOutcome outcome = play_note(record.channel_byte & RAD_CHANNEL, record.note,
                                              record.command, record.parameter);
        if (outcome.pattern_break) {
            break_line = outcome.break_line;
            return true;
        }
    } while (!(record.channel_byte & RAD_LAST_RECORD));
    s.line_ptr = (line_byte & RAD_LAST_RECORD) || p >= s.module.size ? 0 : static_cast<uint16_t>(p);
    if (!(line_byte & RAD_LAST_RECORD) && p >= s.module.size) {
        player_guard(PlayerGuard::pattern_past_end, GUARD_NO_CHANNEL, static_cast<uint16_t>(p));
    }
    return false;
}

// After a break: moves line_ptr forward to the first record at or after the target line.
void seek_line(uint8_t target)
{
    PlayerState& s = player_state;
    uint8_t line_byte;
    while (waiting_line_byte(line_byte) && (line_byte & RAD_LINE_NUMBER) < target) {
        const uint32_t end = rad_line_end(s.module, s.line_ptr);
        if (!(line_byte & RAD_LAST_RECORD) && (end == 0 || end >= s.module.size)) {
            player_guard(PlayerGuard::pattern_past_end, GUARD_NO_CHANNEL,
                         static_cast<uint16_t>(end == 0 ? s.line_ptr : end));
        }
        s.line_ptr = (line_byte & RAD_LAST_RECORD) || end == 0 || end >= s.module.size
                         ? 0
                         : static_cast<uint16_t>(end);
    }
}

}  // namespace

void player_tick()
{
    PlayerState& s = player_state;
    if (s.module.data == nullptr) {
        return;
    }
    if (s.speed_countdown != 0) {
        --s.speed_countdown;
    } else {
        for (ChannelState& c : s.channels) {
            c.porta_step = 0;
            c.volume_step = 0;
            c.tone_active = 0;
        }
        uint8_t line_byte;
        uint8_t break_line;
        if (waiting_line_byte(line_byte) && (line_byte & RAD_LINE_NUMBER) == s.line &&
            play_line(line_byte, break_line)) {
            // The break line lasts one tick longer than the speed, and the target line is
            // played on the next line tick.
            s.speed_countdown = s.speed;
            s.line = break_line;
            if (next_order()) {
                seek_line(break_line);
            }
        } else {
            s.speed_countdown = static_cast<uint8_t>(s.speed - 1);
            if (++s.line == RAD_PATTERN_LINES) {
                s.line = 0;
                next_order();
            }
        }
    }
    update_effects();
}

bool next_order()
{
    PlayerState& s = player_state;
    uint16_t pos = static_cast<uint16_t>(s.order_pos + 1);
    // A jump to a position past the list goes to position 0, as the step past the last entry
    // does. A chain of more jumps than the list has entries can only go round in a circle;
    // it is left on an empty pattern, so every tick still ends.
    for (uint16_t jumps = 0;; ++jumps) {
        if (pos >= s.order_count) {
            pos = 0;
        }
        s.order_pos = pos;
        const uint8_t entry = s.module.data[s.order_list + pos];
        if (!(entry & RAD_ORDER_JUMP)) {
            s.line_ptr =
                entry < RAD_PATTERNS ? rad_word(s.module, s.pattern_table + 2u * entry) : 0;
            if (entry >= RAD_PATTERNS) {
                player_guard(PlayerGuard::order_pattern, GUARD_NO_CHANNEL, entry);
            }
            return s.line_ptr != 0;
        }
        if (jumps == s.order_count) {
            player_guard(PlayerGuard::order_jump_circle, GUARD_NO_CHANNEL, jumps);
            s.line_ptr = 0;
            return false;
        }
        pos = entry & RAD_ORDER_TARGET;
        if (pos >= s.order_count) {
            player_guard(PlayerGuard::order_jump_past, GUARD_NO_CHANNEL, pos);
        }
    }
}
