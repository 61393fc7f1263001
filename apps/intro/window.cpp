#include "apps/intro/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/intro/full_screen.h"
#include "apps/intro/window_keys.h"
#include "platform/host/screen.h"
#include "platform/pc_hardware.h"

namespace {

constexpr int DEVICE_RATE_HZ = 48000;
// 10 ms at 48 kHz: a whole number of milliseconds, which the disk and dummy drivers sleep.
constexpr int DEVICE_BUFFER_FRAMES = 480;
// Sound kept queued ahead of the device: the machine hands samples over at chip writes and
// retraces, at most 20 ms apart.
constexpr int QUEUE_TARGET_MS = 15;
constexpr int QUEUE_SLACK_MS = 5;
constexpr uint32_t RATE_STEP = 32;
constexpr int QUEUE_MOST_MS = 50;  // with the device's 10 ms, under 60 ms behind

}  // namespace

struct Window {
    SDL_Window* window = nullptr;
    host::Screen screen;         // the screen as last drawn
    uint32_t colours[256] = {};  // its entries as the surface takes them (or as ARGB8888)
    std::vector<uint32_t> line;  // one window line, for surfaces of other than 32 bits a pixel
    bool redraw = true;          // the whole window: shown, resized, exposed
    uint64_t retraces = 0;
    uint64_t retraces_drawn = 0;
    SDL_AudioDeviceID device = 0;
    SDL_AudioStream* stream = nullptr;
    int device_rate_hz = DEVICE_RATE_HZ;
    int device_buffer_frames = DEVICE_BUFFER_FRAMES;
    bool playing = false;
    std::vector<int16_t> adjusted;  // the chip's samples after the rate control
    uint32_t rate_phase = 0;
    std::vector<int16_t> converted;
    int underruns = 0;
    int dropped_chunks = 0;
    uint32_t most_queued_bytes = 0;
    uint32_t least_queued_bytes = UINT32_MAX;
    double latest_seconds = 0;  // frames presented after the wall clock's time for them
    double earliest_seconds = 0;
    FullScreen full_screen;
};

namespace {

void close(Window* w)
{
    if (w->stream) {
        SDL_FreeAudioStream(w->stream);
    }
    if (w->device) {
        SDL_CloseAudioDevice(w->device);
    }
    if (w->window) {
        SDL_DestroyWindow(w->window);
    }
    SDL_Quit();
    delete w;
}

void open_sound(Window& w)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "intro: no sound (%s); the show runs silent\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = DEVICE_RATE_HZ;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = DEVICE_BUFFER_FRAMES;
    w.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (w.device == 0) {
        std::fprintf(stderr, "intro: no sound device (%s); the show runs silent\n", SDL_GetError());
        return;
    }
    w.device_rate_hz = have.freq;
    w.device_buffer_frames = have.samples;
    w.stream = SDL_NewAudioStream(AUDIO_S16SYS, 1, OPL2_SAMPLE_RATE_HZ, AUDIO_S16SYS, 1, have.freq);
    if (!w.stream) {
        std::fprintf(stderr, "intro: no sound (%s); the show runs silent\n", SDL_GetError());
        SDL_CloseAudioDevice(w.device);
        w.device = 0;
    }
}

uint32_t bytes_for_ms(const Window& w, int ms)
{
    return uint32_t(w.device_rate_hz) * ms / 1000 * sizeof(int16_t);
}

// The device's clock and the wall clock drift apart (the disk and dummy drivers by a few
// percent): while the queue is off its target by more than QUEUE_SLACK_MS, one chip sample in
// RATE_STEP is dropped or doubled, which holds the queue near its target.
void adjust_rate(Window& w, const int16_t* samples, size_t count, uint32_t queued)
{
    const uint32_t target = bytes_for_ms(w, QUEUE_TARGET_MS);
    const uint32_t slack = bytes_for_ms(w, QUEUE_SLACK_MS);
    const int direction = !w.playing                ? 0
                          : queued > target + slack ? -1
                          : queued + slack < target ? 1
                                                    : 0;
    w.adjusted.clear();
    for (size_t i = 0; i < count; ++i) {
        const bool step = direction != 0 && ++w.rate_phase % RATE_STEP == 0;
        if (!(step && direction < 0)) {
            w.adjusted.push_back(samples[i]);
        }
        if (step && direction > 0) {
            w.adjusted.push_back(samples[i]);
        }
    }
}

// Converts the chip's samples to the device's rate and queues them; the device starts once
// the queue holds its target, and an empty queue while playing is an underrun.
void play(Window& w, const int16_t* samples, size_t count)
{
    if (!w.stream) {
        return;
    }
    const uint32_t queued = SDL_GetQueuedAudioSize(w.device);
    adjust_rate(w, samples, count, queued);
    SDL_AudioStreamPut(w.stream, w.adjusted.data(), int(w.adjusted.size() * sizeof(int16_t)));
    const int available = SDL_AudioStreamAvailable(w.stream);
    if (available <= 0) {
        return;
    }
    w.converted.resize(size_t(available) / sizeof(int16_t));
    const int got = std::max(SDL_AudioStreamGet(w.stream, w.converted.data(), available), 0);
    if (w.playing) {
        w.underruns += queued == 0;
        w.least_queued_bytes = std::min(w.least_queued_bytes, queued);
    }
    if (queued + uint32_t(got) > bytes_for_ms(w, QUEUE_MOST_MS)) {
        // The device stalled (a starved sound thread): let it catch up rather than keep the
        // delay, at the cost of one gap in the sound.
        ++w.dropped_chunks;
        return;
    }
    SDL_QueueAudio(w.device, w.converted.data(), uint32_t(got));
    w.most_queued_bytes = std::max(w.most_queued_bytes, queued + uint32_t(got));
    if (!w.playing && queued + uint32_t(got) >= bytes_for_ms(w, QUEUE_TARGET_MS)) {
        SDL_PauseAudioDevice(w.device, 0);
        w.playing = true;
    }
}

void send_key(SDL_Scancode key, bool released)
{
    for (uint8_t code : set1_codes(key, released)) {
        host::press_key(code);
    }
}

// False once the viewer has closed the window.
bool take_events(Window& w)
{
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            open = false;
        }
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
             e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
             e.window.event == SDL_WINDOWEVENT_RESTORED)) {
            w.redraw = true;
        }
        if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) {
            continue;
        }
        const SDL_Scancode key = e.key.keysym.scancode;
        const bool alt_enter = key == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT);
        if (key == SDL_SCANCODE_F11 || alt_enter) {
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                toggle_full_screen(w.window, w.full_screen);
            }
            continue;
        }
        if (!e.key.repeat) {
            send_key(key, e.type == SDL_KEYUP);
        }
    }
    return open;
}

void note_timing(Window& w, const host::Machine& m)
{
    if (!m.wall_clock_started) {
        return;
    }
    const double late =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m.wall_clock_origin)
            .count() -
        double(m.clock) / MASTER_CLOCK_HZ;
    w.latest_seconds = std::max(w.latest_seconds, late);
    w.earliest_seconds = std::max(w.earliest_seconds, -late);
}

}  // namespace

std::unique_ptr<Window, void (*)(Window*)> open_window()
{
    std::unique_ptr<Window, void (*)(Window*)> w(new Window, close);
    // With neither an X11 nor a Wayland display named there is none to find; asking SDL would
    // let its Wayland driver print a complaint of its own before the program's line.
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") &&
        !SDL_getenv("SDL_VIDEODRIVER")) {
        return {nullptr, close};
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return {nullptr, close};
    }
    // With no X11 or Wayland display SDL falls back to drivers that show nothing.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        return {nullptr, close};
    }
    // The window surface as X11's shared-memory image, not through a GL context: on X11 SDL
    // would otherwise open one (with Mesa's software GL and its threads where there is no GPU)
    // and redraw and present the whole window at every update.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w->window =
        SDL_CreateWindow("intro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH,
                         SCREEN_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window) {
        return {nullptr, close};
    }
    if (!SDL_GetWindowSurface(w->window)) {
        return {nullptr, close};
    }
    SDL_SetWindowMinimumSize(w->window, SCREEN_WIDTH, SCREEN_HEIGHT);
    open_sound(*w);
    return w;
}

void window_play(Window& w, const int16_t* samples, size_t count)
{
    play(w, samples, count);
}

namespace {

// The screen on the window surface: scaled by the largest whole number that fits, with black
// bars around; the 400-line text screen first stretched to 480 lines as a VGA monitor does
// (output line y shows screen line y * 400 / 480). Only the lines of the last update are drawn
// and sent, and at a change of colours those showing an entry whose colour changed; all of
// them when the window must be drawn again or the screen's mode changed.
void draw(Window& w)
{
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface) {
        return;
    }
    host::Screen& s = w.screen;
    const int scale = std::max(1, std::min(surface->w / SCREEN_WIDTH, surface->h / SCREEN_HEIGHT));
    const int left = (surface->w - SCREEN_WIDTH * scale) / 2;
    const int top = (surface->h - SCREEN_HEIGHT * scale) / 2;
    const bool all = w.redraw || s.reshaped;
    // Surfaces of 32 bits a pixel take the colours as they are; others through a line in
    // ARGB8888 that SDL converts.
    const bool direct = surface->format->BytesPerPixel == 4;
    host::EntrySet recoloured;
    if (w.redraw || s.recoloured) {
        uint32_t colours[256];
        for (int entry = 0; entry < 256; ++entry) {
            const host::Rgb c = host::screen_colour(s, static_cast<uint8_t>(entry));
            colours[entry] = direct ? SDL_MapRGB(surface->format, c.r, c.g, c.b)
                                    : 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
        }
        recoloured = host::entries_changed(w.colours, colours);
        std::memcpy(w.colours, colours, sizeof colours);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    if (w.redraw) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    w.line.resize(size_t(SCREEN_WIDTH) * scale);
    int first = SCREEN_HEIGHT, end = 0;  // the output lines drawn
    // 4:3 at the graphics mode's size: the 400-line text screen is stretched to it.
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const int line = y * s.height / SCREEN_HEIGHT;
        if (!all && !(line >= s.changed_top && line < s.changed_bottom) &&
            !(s.recoloured && host::line_shows_any(s, line, recoloured))) {
            continue;
        }
        first = std::min(first, y);
        end = y + 1;
        const uint8_t* entries = s.entries.data() + size_t(line) * s.width;
        uint8_t* row = static_cast<uint8_t*>(surface->pixels) +
                       size_t(top + y * scale) * surface->pitch +
                       size_t(left) * surface->format->BytesPerPixel;
        uint32_t* out = direct ? reinterpret_cast<uint32_t*>(row) : w.line.data();
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            for (int k = 0; k < scale; ++k) {
                *out++ = w.colours[entries[x]];
            }
        }
        if (!direct) {
            SDL_ConvertPixels(SCREEN_WIDTH * scale, 1, SDL_PIXELFORMAT_ARGB8888, w.line.data(),
                              SCREEN_WIDTH * scale * 4, surface->format->format, row,
                              surface->pitch);
        }
        for (int k = 1; k < scale; ++k) {
            std::memcpy(row + size_t(k) * surface->pitch, row,
                        size_t(SCREEN_WIDTH) * scale * surface->format->BytesPerPixel);
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (w.redraw) {
        SDL_UpdateWindowSurface(w.window);
    } else if (first < end) {
        const SDL_Rect changed = {left, top + first * scale, SCREEN_WIDTH * scale,
                                  (end - first) * scale};
        SDL_UpdateWindowSurfaceRects(w.window, &changed, 1);
    }
    w.retraces_drawn += w.redraw || first < end;
    w.redraw = false;
}

}  // namespace

bool window_refresh(Window& w, host::Machine& m)
{
    note_timing(w, m);
    ++w.retraces;
    if (host::update_screen(w.screen, m) || w.redraw) {
        draw(w);
    }
    host::advance_audio(m);
    return take_events(w);
}

WindowFigures window_figures(const Window& w)
{
    auto ms = [&](uint32_t bytes) {
        return double(bytes) / sizeof(int16_t) * 1000 / w.device_rate_hz;
    };
    const double buffer_ms = double(w.device_buffer_frames) * 1000 / w.device_rate_hz;
    const bool sound = w.device != 0;
    return {w.latest_seconds * 1000,
            w.earliest_seconds * 1000,
            sound,
            w.device_rate_hz,
            sound ? ms(w.most_queued_bytes) + buffer_ms : 0.0,
            sound ? ms(w.most_queued_bytes) : 0.0,
            sound ? buffer_ms : 0.0,
            sound && w.playing ? ms(w.least_queued_bytes) : 0.0,
            w.underruns,
            w.dropped_chunks};
}

void print_window_figures(const Window& w, const host::Machine& m)
{
    std::printf("window: SDL's %s window surface, %llu of %llu retraces drew anything\n",
                SDL_GetCurrentVideoDriver(), (unsigned long long)w.retraces_drawn,
                (unsigned long long)w.retraces);
    const WindowFigures f = window_figures(w);
    std::printf("wall clock: show %.3f s, frames at most %.1f ms late and %.1f ms early\n",
                double(m.clock) / MASTER_CLOCK_HZ, f.latest_frame_ms, f.earliest_frame_ms);
    if (f.sound) {
        std::printf(
            "sound: %d Hz, latency at most %.1f ms (%.1f queued, %.1f in the device), "
            "queue never under %.1f ms, %d underruns, %d stalls skipped\n",
            f.device_rate_hz, f.latency_ms, f.most_queued_ms, f.device_buffer_ms, f.least_queued_ms,
            f.underruns, f.stalls_skipped);
    }
}
