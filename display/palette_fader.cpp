/*
 * Each fade step scales the whole source into faded_palette, waits three retraces and then uploads
 * it, so the DAC is rewritten from the start of a retrace.
 */
#include "display/palette_fader.h"

#include "platform/pc_hardware.h"

Palette saved_palette;
Palette faded_palette;

namespace {

constexpr uint8_t FRAMES_PER_LEVEL = 3;

// An 8 x 8-bit product fits 16 bits; >> 6 divides by 64, rounding down.
constexpr uint8_t LEVEL_SHIFT = 6;

}  // namespace

void read_palette(Palette& destination)
{
    dac_read_all(destination);
}

void wait_retrace()
{
    // Without this first loop a call made during a retrace would return at once, and several waits
    // could pass in the same one.
    while (port_in8(INPUT_STATUS_PORT) & INPUT_STATUS_RETRACE) {
    }
    while (!(port_in8(INPUT_STATUS_PORT) & INPUT_STATUS_RETRACE)) {
    }
}

void set_faded_palette(const Palette& source, uint8_t level)
{
    for (uint16_t i = 0; i < sizeof source.rgb; ++i) {
        // At level 32 a component of 63 gives 2,016, and 2,016 >> 6 = 31.
        const uint16_t product = static_cast<uint16_t>(source.rgb[i] * level);
        faded_palette.rgb[i] = static_cast<uint8_t>(product >> LEVEL_SHIFT);
    }
    for (uint8_t frame = 0; frame < FRAMES_PER_LEVEL; ++frame) {
        wait_retrace();
    }
    dac_write_all(faded_palette);
}

void fade_out(const Palette& source)
{
    // The level is unsigned, so the loop must stop at 1: a test for >= 0 would never fail.
    for (uint8_t level = FULL_LEVEL; level >= 1; --level) {
        set_faded_palette(source, level);
    }
}

void fade_in(const Palette& source)
{
    for (uint8_t level = 0; level <= FULL_LEVEL; ++level) {
        set_faded_palette(source, level);
    }
}
