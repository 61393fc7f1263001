/*
 * Resamples the machine's screen refreshes into a fixed-rate sequence of RGB frames. Each refresh
 * first emits the frames already due from the previously held picture, then replaces that picture,
 * so the order matters; the frame counter alone sets the next due time.
 */
#include "platform/host/output_frames.h"

#include <cstring>

uint64_t output_frame_clock(uint32_t frames_per_second, uint64_t n)
{
    // Rounds up, so no frame is due before its exact time; n = 0 gives clock 0.
    return (n * MASTER_CLOCK_HZ + frames_per_second - 1) / frames_per_second;
}

void frame_to_4x3(const host::Frame& frame, std::vector<uint8_t>& rgb)
{
    rgb.resize(size_t(OUTPUT_WIDTH) * OUTPUT_HEIGHT * 3);
    const size_t line_bytes = size_t(OUTPUT_WIDTH) * 3;
    for (int y = 0; y < OUTPUT_HEIGHT; ++y) {
        const int source_y = y * frame.height / OUTPUT_HEIGHT;
        std::memcpy(rgb.data() + y * line_bytes, frame.rgb.data() + source_y * line_bytes,
                    line_bytes);
    }
}

namespace {

void hold(OutputFrames& out, const host::Machine& m)
{
    if (host::update_frame(out.held, m)) {
        out.stretched_is_current = false;
    }
    out.held_is_current = true;
}

void emit_due(OutputFrames& out, const host::Machine& m, uint64_t before_clock,
              const FrameSink& sink)
{
    // Strictly less: a frame due exactly at a refresh waits and shows that refresh.
    while (output_frame_clock(out.frames_per_second, out.emitted) < before_clock) {
        if (!out.held_is_current) {
            // No refresh was kept for this moment (the first frame, or the retrace rate changed
            // under a prediction): the screen as it is now is the closest there is.
            hold(out, m);
        }
        const host::Frame& frame = out.held.frame;
        if (frame.height == OUTPUT_HEIGHT) {
            sink(frame.rgb);
        } else {
            // Frames repeating an unchanged text screen reuse one stretched copy.
            if (!out.stretched_is_current) {
                frame_to_4x3(frame, out.stretched);
                out.stretched_is_current = true;
            }
            sink(out.stretched);
        }
        ++out.emitted;
    }
}

}  // namespace

void on_refresh(OutputFrames& out, const host::Machine& m, const FrameSink& sink)
{
    emit_due(out, m, m.clock, sink);
    const uint64_t refresh_clocks = MASTER_CLOCK_HZ * 1000 / m.vga.retrace_millihertz;
    if (output_frame_clock(out.frames_per_second, out.emitted) <= m.clock + refresh_clocks) {
        hold(out, m);
    } else {
        out.held_is_current = false;
    }
}

void finish_output(OutputFrames& out, const host::Machine& m, const FrameSink& sink)
{
    emit_due(out, m, m.clock, sink);
}
