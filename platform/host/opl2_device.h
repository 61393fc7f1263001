// The OPL2 of the virtual PC's AdLib-compatible card.
//
//   0x388 write  register address (latched)
//   0x388 read   status: bit 7 IRQ, bit 6 timer 1, bit 5 timer 2 flags; bits 2-1 read 1
//   0x389 write  data for the latched register
//
// Each access is stamped with the machine's clock: the chip first makes every sample that is
// final by then, then takes the access (see platform/host/opl2/opl2_stream.h). Samples go to
// the audio observer, or wait in `pending` for take_audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host/opl2/opl2_stream.h"
#include "platform/pc_hardware.h"

namespace host {

struct Machine;

// Receives the chip's samples (49,716 Hz, mono, 16-bit) in order, as the clock passes them.
using AudioObserver = std::function<void(const int16_t* samples, size_t count)>;

struct Opl2Device {
    Opl2Stream stream;
    std::vector<Opl2Write> log;    // the chip log: every data write with its register
    uint8_t address = 0;           // the last byte written to 0x388: the register logged
    std::vector<int16_t> pending;  // made and not yet delivered
    AudioObserver observer;
    // False for runs that look only at the chip log: no samples are made and the chip's
    // envelopes and phases stand still, while every write is still logged and taken and the
    // timers run.
    bool make_samples = true;

    Opl2Device() { opl2_stream_reset(stream); }
};

// Take a port access at clock when the port is the chip's; false for any other port.
bool opl2_port_write(Machine& m, uint64_t clock, uint16_t port, uint8_t value);
bool opl2_port_read(Machine& m, uint64_t clock, uint16_t port, uint8_t& value);

// Makes the samples final by the machine's clock and hands them to the observer.
void advance_audio(Machine& m);

// From now on samples go to observer as they are made (those pending first).
void set_audio_observer(Machine& m, AudioObserver observer);

// The samples final by the machine's clock that no observer took.
std::vector<int16_t> take_audio(Machine& m);

}  // namespace host
