// VGA frame timing and the input status register.
//
//   0x3DA  input status 1 (read)   ---- r---  vertical retrace (the vertical sync pulse)
//                                  ---- ---d  display disabled: set here during the retrace
//
// Frames come at retrace_millihertz: 70.087 Hz in the 80x25 text mode (400 lines), 60 Hz in
// 640x480 (machine.h). Frame k starts, with its retrace, at frame_epoch + ceil(k *
// MASTER_CLOCK_HZ * 1000 / retrace_millihertz); a mode set restarts the count. The pulse
// lasts RETRACE_PULSE_CLOCKS.
#include "platform/host/devices.h"

namespace host {
namespace {

// The CRTC of both modes programs a vertical sync of 2 lines; lines run at 31.47 kHz.
constexpr uint64_t RETRACE_PULSE_LINES = 2;
constexpr uint64_t LINE_HZ = 31469;
constexpr uint64_t RETRACE_PULSE_CLOCKS = RETRACE_PULSE_LINES * MASTER_CLOCK_HZ / LINE_HZ;

constexpr uint64_t MASTER_CLOCK_MILLIHERTZ = MASTER_CLOCK_HZ * 1000;

uint64_t frame_start(const Vga& vga, uint64_t frame)
{
    return vga.frame_epoch +
           (frame * MASTER_CLOCK_MILLIHERTZ + vga.retrace_millihertz - 1) / vga.retrace_millihertz;
}

// The frame under way at that clock.
uint64_t frame_at(const Vga& vga, uint64_t clock)
{
    return (clock - vga.frame_epoch) * vga.retrace_millihertz / MASTER_CLOCK_MILLIHERTZ;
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

void restart_frame_timing(Machine& m, uint32_t retrace_millihertz)
{
    // The new mode's first frame begins right after the mode set.
    m.vga.retrace_millihertz = retrace_millihertz;
    m.vga.frame_epoch = m.clock + 1;
    schedule_next_event(m);
}

uint8_t vga_status_read(Machine& m)
{
    return in_vertical_retrace(m) ? 0x09 : 0x00;
}

}  // namespace host
