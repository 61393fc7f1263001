#include "music/opl2_access.h"
#include "music/player_guard.h"
#include "music/player_state.h"

PlayerState player_state;

bool player_init(const uint8_t* module, uint32_t module_bytes)
{
    // Waveform select on for the 0xE0 group; composite sine mode and note select off; rhythm
    // mode off, tremolo and vibrato depth low.
    opl_reset();
    opl_write(REG_TEST, WAVEFORM_SELECT_ENABLE);
    opl_write(REG_CSM_NOTE_SELECT, 0x00);
    opl_write(REG_RHYTHM, 0x00);

    // Besides the header, a module is refused when its description, instrument list, order
    // list or pattern table runs past its end, or its order list is empty: nothing would tell
    // the ticks where to play. Such a module leaves the player as unstarted as a bad header.
    const RadBytes bytes = {module, module_bytes};
    const RadLayout layout = rad_read_layout(bytes);
    if (layout.error != RadError::none) {
        return false;
    }

    // The instrument table is not cleared first and the channels are not touched: entries
    // the module does not list, and the mirrors and slides, keep what they held (their
    // initial values in a freshly started program).
    PlayerState& s = player_state;
    s.module = bytes;
    s.speed = layout.flags & RAD_FLAGS_SPEED;
    uint16_t p = layout.instrument_list;
    for (uint8_t n = module[p]; n != 0; n = module[p]) {
        // Numbers above 31 cannot be named by a note; their records are stepped over.
        if (n <= RAD_INSTRUMENTS) {
            s.instrument_ptrs[n - 1] = static_cast<uint16_t>(p + 1);
        } else {
            player_guard(PlayerGuard::instrument_number, GUARD_NO_CHANNEL, n);
        }
        p = static_cast<uint16_t>(p + 1 + RAD_INSTRUMENT_RECORD_BYTES);
    }
    s.order_count = layout.order_count;
    s.order_list = layout.order_list;
    s.pattern_table = layout.pattern_table;
    // Entry 0 is taken whole; a jump or a number above 31 there names no pattern table word
    // and plays as an empty pattern.
    const uint8_t first = module[s.order_list];
    s.line_ptr = first < RAD_PATTERNS ? rad_word(bytes, s.pattern_table + 2u * first) : 0;
    if (first >= RAD_PATTERNS) {
        player_guard(PlayerGuard::order_pattern, GUARD_NO_CHANNEL, first);
    }
    s.order_pos = 0;
    s.speed_countdown = 0;
    s.line = 0;
    return true;
}
