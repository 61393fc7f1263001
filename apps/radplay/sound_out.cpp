/*
 * Plays chip samples and tells how many have been heard, a count that can serve as a clock.
 * queue_sound adds to one running total; heard_samples subtracts what the device still holds, or
 * without a device reads the wall clock, and queued_samples is the difference. A device id of 0
 * means silent play, so open_sound_out hands back a usable object even when no device opens.
 */
#include "apps/radplay/sound_out.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/host/opl2/opl2_stream.h"

namespace radplay {
namespace {

constexpr int DEVICE_RATE_HZ = 48000;
constexpr int DEVICE_BUFFER_FRAMES = 1024;

using Clock = std::chrono::steady_clock;

}  // namespace

struct SoundOut {
    SDL_AudioDeviceID device = 0;
    SDL_AudioStream* stream = nullptr;
    int device_rate_hz = DEVICE_RATE_HZ;
    std::vector<int16_t> converted;
    double queued_chip_samples = 0;  // all queued since the last clear, in chip samples
    // Without a device: the wall clock plays the samples.
    Clock::time_point started = Clock::now();
    // A negative value means not paused; 0 can't serve for that, as a pause may come before
    // anything is heard.
    double paused_heard = -1;  // while paused: what had been heard
    double heard_offset = 0;   // wall-clock samples not to count (pauses, clears)
};

namespace {

void close(SoundOut* out)
{
    if (out->stream) {
        SDL_FreeAudioStream(out->stream);
    }
    if (out->device) {
        SDL_CloseAudioDevice(out->device);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete out;
}

double wall_samples(const SoundOut& out)
{
    return std::chrono::duration<double>(Clock::now() - out.started).count() * OPL2_SAMPLE_RATE_HZ;
}

// The device's queue in chip samples, and the device buffer being played.
double device_backlog(const SoundOut& out)
{
    // Both sizes are in bytes of mono 16-bit sound. At 48,000 Hz, 4,800 frames waiting come to
    // 4,800 * 49,716 / 48,000 = 4,971.6 chip samples.
    const double device_frames = double(SDL_GetQueuedAudioSize(out.device)) / sizeof(int16_t) +
                                 SDL_AudioStreamAvailable(out.stream) / double(sizeof(int16_t));
    return device_frames * OPL2_SAMPLE_RATE_HZ / out.device_rate_hz;
}

// The sound libraries under SDL print their own complaints when there is no device; SDL's
// error says it in one line, so theirs are held back while the device opens.
struct QuietStderr {
    int saved = dup(STDERR_FILENO);
    QuietStderr()
    {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStderr()
    {
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            ::close(saved);
        }
    }
};

}  // namespace

SoundOutPtr open_sound_out(std::string& silent_because)
{
    SoundOutPtr out(new SoundOut, close);
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        silent_because = SDL_GetError();
        return out;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = DEVICE_RATE_HZ;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = DEVICE_BUFFER_FRAMES;
    out->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out->device == 0) {
        silent_because = SDL_GetError();
        return out;
    }
    out->device_rate_hz = have.freq;
    out->stream =
        SDL_NewAudioStream(AUDIO_S16SYS, 1, OPL2_SAMPLE_RATE_HZ, AUDIO_S16SYS, 1, have.freq);
    if (!out->stream) {
        silent_because = SDL_GetError();
        SDL_CloseAudioDevice(out->device);
        // The other functions test only the device, so it must be 0 whenever there is no stream.
        out->device = 0;
        return out;
    }
    SDL_PauseAudioDevice(out->device, 0);
    return out;
}

void queue_sound(SoundOut& out, const int16_t* samples, size_t count)
{
    out.queued_chip_samples += double(count);
    if (!out.device) {
        return;
    }
    SDL_AudioStreamPut(out.stream, samples, int(count * sizeof(int16_t)));
    // The converter may hold samples back until more input comes, so a call can pass on fewer than
    // it was given, or none.
    const int available = SDL_AudioStreamAvailable(out.stream);
    if (available <= 0) {
        return;
    }
    out.converted.resize(size_t(available) / sizeof(int16_t));
    const int got = SDL_AudioStreamGet(out.stream, out.converted.data(), available);
    if (got > 0) {
        SDL_QueueAudio(out.device, out.converted.data(), uint32_t(got));
    }
}

double heard_samples(const SoundOut& out)
{
    if (out.device) {
        return std::max(0.0, out.queued_chip_samples - device_backlog(out));
    }
    if (out.paused_heard >= 0) {
        return out.paused_heard;
    }
    // The wall clock runs on when nothing is queued, so the total caps it: one second after the
    // start with 40,000 samples queued, 40,000 are heard, not 49,716.
    return std::min(out.queued_chip_samples, wall_samples(out) - out.heard_offset);
}

double queued_samples(const SoundOut& out)
{
    return out.queued_chip_samples - heard_samples(out);
}

void pause_sound(SoundOut& out, bool paused)
{
    if (out.device) {
        SDL_PauseAudioDevice(out.device, paused ? 1 : 0);
        return;
    }
    if (paused && out.paused_heard < 0) {
        out.paused_heard = heard_samples(out);
    } else if (!paused && out.paused_heard >= 0) {
        // Moves the offset so that counting resumes where it stood: paused at 30,000 and resumed
        // when the wall clock is at 80,000, it becomes 50,000. A repeated pause or resume falls
        // through both tests.
        out.heard_offset = wall_samples(out) - out.paused_heard;
        out.paused_heard = -1;
    }
}

void clear_sound(SoundOut& out)
{
    if (out.device) {
        SDL_ClearQueuedAudio(out.device);
        SDL_AudioStreamClear(out.stream);
    }
    out.queued_chip_samples = 0;
    // The wall clock itself is not reset; taking its present reading as the offset makes the heard
    // count start from 0 again. A paused sound stays paused, at 0.
    out.heard_offset = wall_samples(out);
    if (out.paused_heard >= 0) {
        out.paused_heard = 0;
    }
}

}  // namespace radplay
