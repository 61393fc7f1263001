// VGA frame timing and the input status register.
//
//   0x3DA  input status 1 (read)   ---- r---  vertical retrace (the vertical sync pulse)
//                                  ---- ---d  display disabled: set here during the retrace
//
// Frames come at retrace_hz: 70 in the 80x25 text mode (400 lines), 60 in 640x480. Frame k
// starts, with its retrace, at frame_epoch + ceil(k * MASTER_CLOCK_HZ / retrace_hz); a mode
// set restarts the count. The pulse lasts RETRACE_PULSE_CLOCKS.
#include "platform/host/devices.h"

namespace host {
namespace {

// The CRTC of both modes programs a vertical sync of 2 lines; lines run at 31.47 kHz.
constexpr uint64_t RETRACE_PULSE_LINES = 2;
constexpr uint64_t LINE_HZ = 31469;
constexpr uint64_t RETRACE_PULSE_CLOCKS = RETRACE_PULSE_LINES * MASTER_CLOCK_HZ / LINE_HZ;

uint64_t frame_start(const Vga& vga, uint64_t frame)
{
    return vga.frame_epoch + (frame * MASTER_CLOCK_HZ + vga.retrace_hz - 1) / vga.retrace_hz;
}

// The frame under way at that clock.
uint64_t frame_at(const Vga& vga, uint64_t clock)
{
    return (clock - vga.frame_epoch) * vga.retrace_hz / MASTER_CLOCK_HZ;
}

}  // namespace

bool in_vertical_retrace(const Machine& m)
{
    if (m.clock < m.vga.frame_epoch) {
        return false;
    }
    return m.clock - frame_start(m.vga, frame_at(m.vga, m.clock)) < RETRACE_PULSE_CLOCKS;
}

bool is_retrace_start(const Vga& vga, uint64_t clock)
{
    return clock >= vga.frame_epoch && frame_start(vga, frame_at(vga, clock)) == clock;
}

uint64_t next_retrace_edge(const Vga& vga, uint64_t after)
{
    if (after < vga.frame_epoch) {
        return vga.frame_epoch;
    }
    const uint64_t frame = frame_at(vga, after);
    const uint64_t pulse_end = frame_start(vga, frame) + RETRACE_PULSE_CLOCKS;
    return after < pulse_end ? pulse_end : frame_start(vga, frame + 1);
}

void restart_frame_timing(Machine& m, uint32_t retrace_hz)
{
    // The new mode's first frame begins right after the mode set.
    m.vga.retrace_hz = retrace_hz;
    m.vga.frame_epoch = m.clock + 1;
    schedule_next_event(m);
}

uint8_t vga_status_read(Machine& m)
{
    return in_vertical_retrace(m) ? 0x09 : 0x00;
}

}  // namespace host
