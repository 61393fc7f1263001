/*
 * Implements the platform calls on one Pc object in memory: ports, far memory, ticks and the video
 * window read and change its fields and leave a record there. Some calls are empty, and ports it
 * does not model abort the program. A test calls reset() first, sets keys or memory, runs the
 * display code and then reads the record through pc(). Since reset() replaces the object, a
 * reference taken before it must not be used afterwards.
 */
#include "tests/display/fake_pc.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "assets/assets.h"

namespace fake {
namespace {

std::unique_ptr<Pc> current = std::make_unique<Pc>();

constexpr uint16_t PICTURE_SEGMENT = 0x2000;

}  // namespace

Palette Pc::dac_colours() const
{
    Palette p;
    std::copy(std::begin(dac), std::end(dac), p.rgb);
    return p;
}

Pc& pc()
{
    return *current;
}

void reset()
{
    current = std::make_unique<Pc>();
}

void load(uint16_t segment, const std::vector<uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.end(), current->memory.begin() + segment * 16);
}

}  // namespace fake

using fake::pc;

uint8_t port_in8(uint16_t port)
{
    fake::Pc& m = pc();
    switch (port) {
        case 0x3C9:
            return m.dac[m.dac_read_at++ % 768];
        case 0x60: {
            ++m.key_reads;
            m.log += 'K';
            uint8_t code = 0;
            // The last listed event that is due wins, so keys must be in tick order. With {5,
            // 0x01} and {9, 0x81}, reads at ticks 4, 7 and 9 give 0, 0x01 and 0x81. A read does
            // not use the event up.
            for (const auto& [tick, scan] : m.keys) {
                if (tick <= m.ticks) {
                    code = scan;
                }
            }
            return code;
        }
    }
    std::abort();
}

void port_out8(uint16_t port, uint8_t value)
{
    fake::Pc& m = pc();
    switch (port) {
        case 0x3C7:
            m.dac_read_at = static_cast<uint16_t>(value * 3);
            return;
        case 0x3C8:
            m.dac_write_at = static_cast<uint16_t>(value * 3);
            m.dac_written = 0;
            return;
        case 0x3C9:
            m.dac[m.dac_write_at++ % 768] = value;
            // An upload is recorded once 768 components have arrived since the last index write; a
            // new index before that restarts the count.
            if (++m.dac_written == 768) {
                m.uploads.push_back({});
                std::copy(std::begin(m.dac), std::end(m.dac), m.uploads.back().colours.rgb);
                m.dac_written = 0;
            }
            return;
    }
    std::abort();
}

uint16_t port_in16(uint16_t)
{
    std::abort();
}
void port_out16(uint16_t, uint16_t) {}
void interrupts_disable() {}
void interrupts_enable() {}

uint8_t far_read8(uint16_t segment, uint16_t offset)
{
    // The sum is not wrapped at 1 MiB: 0xFFFF:0x0010 gives 0x100000, where at() throws.
    return pc().memory.at((uint32_t{segment} << 4) + offset);
}

uint16_t far_read16(uint16_t segment, uint16_t offset)
{
    // The cast keeps the high byte in the same segment: a word at offset 0xFFFF takes it from
    // offset 0.
    return static_cast<uint16_t>(far_read8(segment, offset) |
                                 far_read8(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void far_write16(uint16_t, uint16_t, uint16_t)
{
    std::abort();
}

BiosTicks bios_read_ticks()
{
    fake::Pc& m = pc();
    m.tick_reads.push_back(m.ticks);
    m.log += 'T';
    // No other call here advances the clock, so a wait loop ends by polling it.
    const uint32_t now = m.ticks++;
    return {static_cast<uint16_t>(now >> 16), static_cast<uint16_t>(now), 0};
}

void dac_read_all(Palette& destination)
{
    port_out8(0x3C7, 0);
    for (uint8_t& c : destination.rgb) {
        c = port_in8(0x3C9);
    }
}

void dac_write_all(const Palette& source)
{
    // Going through the ports, and not straight to the dac array, is what makes this count as an
    // upload.
    port_out8(0x3C8, 0);
    for (uint8_t c : source.rgb) {
        port_out8(0x3C9, c);
    }
}

void hide_text_cursor() {}

void load_text_font(const uint8_t*, uint16_t, uint16_t, uint8_t, uint8_t) {}

void set_cursor_position(uint8_t, uint8_t) {}

void set_graphics_mode(uint16_t) {}

void set_window_position(uint16_t position)
{
    fake::Pc& m = pc();
    m.window_position = position;
    m.log += 'W';
    m.window_moves.push_back({position, static_cast<uint32_t>(m.stores.size())});
}

void set_text_mode(uint8_t) {}

void video_store(uint16_t offset, uint8_t value)
{
    fake::Pc& m = pc();
    const uint32_t linear = uint32_t{m.window_position} * 65536 + offset;
    m.video.at(linear) = value;
    m.stores.push_back({linear, value});
    if (m.log.empty() || m.log.back() != 'S') {
        m.log += 'S';
    }
}

void dos_put_char(uint8_t) {}
void dos_put_string(const char*) {}
void dos_exit(uint8_t)
{
    std::abort();
}

uint16_t picture_stream_segment()
{
    // The stream is copied in on request, so it is in place even after a reset().
    fake::load(fake::PICTURE_SEGMENT,
               std::vector<uint8_t>(PictureStream, PictureStream + PICTURE_STREAM_SIZE));
    return fake::PICTURE_SEGMENT;
}

FarPointer timer_entry_address()
{
    return {0, 0};
}
