/*
 * Runs the show's steps in order: credits between two fades, then the picture, music and text,
 * then back to text mode and out. The module is initialised before the timer is installed, and the
 * timer is removed before the chip is reset.
 */
#include "intro/intro.h"

#include "display/credits_screen.h"
#include "display/palette_fader.h"
#include "display/picture_decoder.h"
#include "display/text_writer.h"
#include "intro/show_module.h"
#include "music/music_timer.h"
#include "music/opl2_access.h"
#include "music/player_state.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"
#include "platform/tick_delay.h"

namespace {

constexpr uint16_t CREDITS_HOLD_TICKS = 45;

}  // namespace

void intro_main()
{
    pass_count = 0;
    hide_text_cursor();
    read_palette(saved_palette);
    fade_out(saved_palette);
    show_credits();
    fade_in(saved_palette);
    wait_ticks(CREDITS_HOLD_TICKS);
    read_palette(saved_palette);
    fade_out(saved_palette);
    set_graphics_mode(VESA_640X480X256);
    player_init(show_module(), show_module_bytes());
    timer_install();
    show_picture();
    run_text_writer();
    // The picture brings a palette of its own, so the saved one is read again before this fade.
    read_palette(saved_palette);
    fade_out(saved_palette);
    timer_remove();
    opl_reset();
    set_text_mode(TEXT_MODE_80X25);
    dos_exit(0);
}
