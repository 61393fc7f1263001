// The chip's 49,716 Hz samples played through the sound device (SDL2), converted to the
// device's rate as the intro's window converts them; without a device the same clock runs
// silent on the wall clock, so play keeps its pace either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace radplay {

struct SoundOut;
using SoundOutPtr = std::unique_ptr<SoundOut, void (*)(SoundOut*)>;

// Opens the default sound device; when there is none, `silent_because` says why and the
// sound goes nowhere at the same pace.
SoundOutPtr open_sound_out(std::string& silent_because);

// Queues chip samples behind those already queued.
void queue_sound(SoundOut& out, const int16_t* samples, size_t count);
// Chip samples queued and not yet heard.
double queued_samples(const SoundOut& out);
// Chip samples heard since the start or the last clear_sound.
double heard_samples(const SoundOut& out);

void pause_sound(SoundOut& out, bool paused);
// Drops what is queued: the next samples are heard at once.
void clear_sound(SoundOut& out);

}  // namespace radplay
