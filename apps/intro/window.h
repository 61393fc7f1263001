// The show in an SDL2 window with sound: the virtual PC paced by the wall clock, the screen
// drawn on the window surface at each retrace where it changed (only the lines that changed),
// the chip's samples played through the sound device, the host's keys sent to port 0x60.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/host/machine.h"

struct Window;

// Opens the window and the sound device; null when there is no display. Without a sound
// device the show runs silent, and says so.
std::unique_ptr<Window, void (*)(Window*)> open_window();

// Plays the chip's samples (49,716 Hz) through the sound device, converted to its rate.
void window_play(Window& w, const int16_t* samples, size_t count);

// At each retrace: what changed on the screen drawn, the host's events taken (keys, full
// screen, close). False once the viewer has closed the window.
bool window_refresh(Window& w, host::Machine& m);

// Figures of the run: how late or early frames came against the wall clock, and the sound.
struct WindowFigures {
    double latest_frame_ms;    // the latest a frame came after its wall-clock time
    double earliest_frame_ms;  // and the earliest before it
    bool sound;                // a sound device played the show
    int device_rate_hz;
    double latency_ms;  // at most: queued ahead of the device plus its buffer
    double most_queued_ms;
    double device_buffer_ms;
    double least_queued_ms;  // once playing
    int underruns;
    int stalls_skipped;
};
WindowFigures window_figures(const Window& w);
void print_window_figures(const Window& w, const host::Machine& m);
