// The virtual screen sampled at a fixed output rate. The VGA refreshes at its retrace rate
// (70 Hz in text mode, 60 Hz in 640x480); output frame n, due at n / frames_per_second of
// show time, shows the last refresh that began at or before that moment. A 70 Hz phase thus
// drops one refresh in seven instead of running slow. A refresh that changed nothing on the
// screen is not converted again.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host/machine.h"
#include "platform/host/screen.h"
#include "platform/pc_hardware.h"

// The graphics mode's size; the text screen is stretched to it (4:3).
constexpr int OUTPUT_WIDTH = SCREEN_WIDTH;
constexpr int OUTPUT_HEIGHT = SCREEN_HEIGHT;

// Receives each output frame in order: OUTPUT_WIDTH x OUTPUT_HEIGHT, RGB.
using FrameSink = std::function<void(const std::vector<uint8_t>& rgb)>;

struct OutputFrames {
    uint32_t frames_per_second = 60;
    uint64_t emitted = 0;
    host::KeptFrame held;  // the refresh that the next output frames show
    bool held_is_current = false;
    std::vector<uint8_t> stretched;  // held as 4:3, when it is the text screen
    bool stretched_is_current = false;
};

// The master clock at which output frame n is due.
uint64_t output_frame_clock(uint32_t frames_per_second, uint64_t n);

// The screen as a 4:3 picture of OUTPUT_WIDTH x OUTPUT_HEIGHT: the 640x480 graphics screen as
// it is, the 640x400 text screen with each line drawn 1.2 times on average (five lines become
// six), as a VGA monitor stretches it.
void frame_to_4x3(const host::Frame& frame, std::vector<uint8_t>& rgb);

// At a refresh beginning now: hands the frames due before now to sink, then keeps this refresh
// if a frame will be due before the next one.
void on_refresh(OutputFrames& out, const host::Machine& m, const FrameSink& sink);

// At the end of the show: the frames due before end_clock.
void finish_output(OutputFrames& out, const host::Machine& m, const FrameSink& sink);
