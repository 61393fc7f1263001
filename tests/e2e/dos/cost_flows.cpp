/*
 * Supplies the table of timed flows and wraps each measured call as a plain `void ()` function
 * that the table can hold. The flows depend on their order in it: a starred flow builds a picture
 * in scratch memory and leaves its length in stream_bytes, and the decode flow after it consumes
 * both.
 */
#include "tests/e2e/dos/cost_flows.h"

#include "assets/assets.h"
#include "display/credits_screen.h"
#include "display/palette_fader.h"
#include "display/picture_decoder.h"
#include "display/picture_format.h"
#include "display/text_writer.h"
#include "music/line_sequencing.h"
#include "music/opl2_access.h"
#include "music/player_state.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"

namespace {

// Synthetic pictures: 60,000 pixels of one kind of code each, then the end marker and a
// palette of zeros (the decode ends with its upload, as the show's does).
constexpr uint16_t PIXELS = 60000;

// Bytes go out in pairs, the platform's far writes being words.
struct StreamWriter {
    uint16_t at = 0;
    uint8_t pending = 0;
    void put(uint8_t byte)
    {
        // The test sees the old offset. For the second byte it is 1 and becomes 2, so the word
        // goes to offset 0 with the pending byte low. A lone last byte is counted but stays
        // pending.
        if (at++ & 1) {
            far_write16(scratch_segment(), static_cast<uint16_t>(at - 2),
                        static_cast<uint16_t>(pending | byte << 8));
        } else {
            pending = byte;
        }
    }
};

// count is the pixels per code: 1 emits bare pixel bytes, 60 emits 1,000 pairs of run code and
// value. It must divide PIXELS, or the last run overshoots.
uint16_t build(uint8_t count)
{
    StreamWriter stream;
    for (uint16_t pixels = 0; pixels < PIXELS; pixels = static_cast<uint16_t>(pixels + count)) {
        if (count > 1) {
            stream.put(static_cast<uint8_t>(PICTURE_RUN_CODE | count));
        }
        stream.put(0x01);
    }
    stream.put(PICTURE_END_MARK);
    stream.put(PICTURE_END_MARK);
    for (uint16_t i = 0; i <= PICTURE_PALETTE_BYTES;
         ++i) {  // one more: the last pair is written whole
        stream.put(0);
    }
    return stream.at;
}

// Length of the latest build, which overwrites the one before it in the scratch segment.
uint16_t stream_bytes;

void decode_built()
{
    // Selected on each run, so the decode does not depend on the window an earlier flow left.
    set_window_position(0);
    decode_picture(scratch_segment(), stream_bytes);
}

void graphics_mode()
{
    set_graphics_mode(VESA_640X480X256);
}

void text_mode()
{
    set_text_mode(TEXT_MODE_80X25);
}

void picture()
{
    set_window_position(0);
    show_picture();
}

void literals()
{
    stream_bytes = build(1);
}

void runs_of_60()
{
    stream_bytes = build(60);
}

void runs_of_2()
{
    stream_bytes = build(2);
}

void glyph()
{
    blit_glyph(glyph_cell('g'), TEXT_PEN_START);
}

void palette_upload()
{
    // palette_read comes earlier in the table, so this uploads the colours it saved.
    dac_write_all(saved_palette);
}

void palette_read()
{
    dac_read_all(saved_palette);
}

void chip_write()
{
    opl_write(0x40, 0x3F);
}

void music_start()
{
    // Puts the player at the start of the tune for the 500 player_tick calls that follow.
    player_init(RadModule, RAD_MODULE_SIZE);
}

void tick_read()
{
    bios_read_ticks();
}

void key_read()
{
    read_scan_code();
}

void status_read()
{
    port_in8(0x3DA);
}

void window_move()
{
    set_window_position(2);
}

void blank_cell()
{
    dos_put_char(0);
}

void cursor_move()
{
    set_cursor_position(10, 20);
}

void message()
{
    // Without this, each of the ten repeats would print where the last one ended.
    set_cursor_position(10, 20);
    dos_put_string(reinterpret_cast<const char*>(CreditsMessage));
}

void font_load()
{
    load_text_font(TextFont, 255, 0, 0, TEXT_CELL_LINES);
}

// Times the bare loop and indirect call, the overhead contained in every other figure.
void nothing() {}

}  // namespace

const CostFlow COST_FLOWS[] = {
    {"nothing", 1000, nothing},
    {"set_graphics_mode", 1, graphics_mode, "dac_after_mode_101"},
    {"show_picture", 1, picture, nullptr, true},
    {"literals*", 1, literals},
    {"decode_literals", 1, decode_built},
    {"runs_of_60*", 1, runs_of_60},
    {"decode_runs_of_60", 1, decode_built},
    {"runs_of_2*", 1, runs_of_2},
    {"decode_runs_of_2", 1, decode_built},
    {"set_window_position", 1000, window_move},
    {"blit_glyph", 1000, glyph},
    {"dac_read_all", 100, palette_read},
    {"dac_write_all", 100, palette_upload},
    {"port_in8_3da", 1000, status_read},
    {"read_scan_code", 1000, key_read},
    {"bios_read_ticks", 1000, tick_read},
    {"player_init", 1, music_start},
    {"player_tick", 500, player_tick},
    {"opl_write", 1000, chip_write},
    {"opl_reset", 1, opl_reset},
    {"set_text_mode", 1, text_mode},
    {"show_credits", 1, show_credits},
    {"load_text_font", 10, font_load},
    {"set_cursor_position", 1000, cursor_move},
    {"dos_put_char", 2000, blank_cell},
    {"dos_put_string", 10, message},
    {"hide_text_cursor", 1000, hide_text_cursor},
};
const uint8_t COST_FLOW_COUNT = sizeof COST_FLOWS / sizeof COST_FLOWS[0];

uint16_t scratch_segment()
{
    // Segments count in 16-byte units, so 0x1000 is 64 KiB.
    return static_cast<uint16_t>(far_segment(PictureStream) + 0x1000);
}
