#include "intro/intro.h"

#include "assets/assets.h"
#include "intro/tick_delay.h"
#include "music/music_timer.h"
#include "music/opl2_access.h"
#include "music/player_state.h"
#include "platform/pc.h"

uint16_t pass_count;

namespace {

constexpr uint16_t CREDITS_HOLD_TICKS = 45;
constexpr uint16_t VESA_640X480X256 = 0x101;
constexpr uint8_t TEXT_MODE_80X25 = 3;

}  // namespace

void intro_main()
{
    pass_count = 0;
    hide_text_cursor();
    wait_ticks(CREDITS_HOLD_TICKS);
    set_graphics_mode(VESA_640X480X256);
    player_init(RadModule, RAD_MODULE_SIZE);
    timer_install();
    timer_remove();
    opl_reset();
    set_text_mode(TEXT_MODE_80X25);
    dos_exit(0);
}
