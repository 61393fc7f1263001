// The show in a browser page: the virtual PC run by the page, paced by its audio clock.
//
// The machine runs as fast as it can between retrace starts. At each one the chip's samples
// made so far go to the page's audio worklet, and while more than AUDIO_LEAD_SAMPLES of them
// wait unplayed the program sleeps (Asyncify unwinds to the page): the worklet's playback
// position is the show's clock, whatever rate the monitor has. The frame shown is the last
// retrace's before such a sleep, the virtual PC's own 70 or 60 Hz seen at the page's rate.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "intro/intro.h"
#include "platform/host/machine.h"

namespace {

constexpr int MAX_WIDTH = 640;
constexpr int MAX_HEIGHT = 480;
// About 62 ms at 49,716 Hz: with a retrace's samples more it rides out a busy page.
constexpr double AUDIO_LEAD_SAMPLES = 3072;
constexpr uint8_t SCAN_ESCAPE = 0x01;
constexpr uint8_t BREAK = 0x80;

struct Screen {
    uint8_t rgba[MAX_WIDTH * MAX_HEIGHT * 4];
    int width = 0;
    int height = 0;
    double seconds = 0;   // show time of the retrace it was taken at
    double frames = 0;    // retrace starts since power-on
    uint32_t serial = 0;  // bumped at each new frame
};

Screen screen;
uint32_t drawn_serial = 0;
std::vector<int16_t> samples;  // made and not yet handed to the page
double samples_made = 0;
bool escape_pressed = false;

EM_JS(void, page_audio, (const int16_t* data, int count),
      { Module.introPage.audio(HEAP16.subarray(data >> 1, (data >> 1) + count)); });
EM_JS(bool, page_audio_ahead, (double made, double lead),
      { return Module.introPage.audioAhead(made, lead); });
EM_ASYNC_JS(void, page_wait_for_audio, (double made, double lead),
            { await Module.introPage.waitForAudio(made, lead); });
EM_JS(void, page_draw, (const uint8_t* rgba, int width, int height, double seconds, double frames),
      {
          Module.introPage.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                                seconds, frames);
      });
EM_JS(void, page_show_ended, (int code, double seconds, double frames),
      { Module.introPage.ended(code, seconds, frames); });

double show_seconds(const host::Machine& m)
{
    return double(m.clock) / host::MASTER_CLOCK_HZ;
}

void take_screen(const host::Machine& m)
{
    const host::Frame frame = host::render_frame(m);
    const size_t pixels = size_t(frame.width) * size_t(frame.height);
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(&screen.rgba[i * 4], &frame.rgb[i * 3], 3);
        screen.rgba[i * 4 + 3] = 0xFF;
    }
    screen.width = frame.width;
    screen.height = frame.height;
    screen.seconds = show_seconds(m);
    screen.frames = double(m.vga.frames);
    ++screen.serial;
}

// Esc as a PC keyboard gives it: the make code now, the break code a key press later.
void press_escape(host::Machine& m)
{
    escape_pressed = false;
    host::schedule_keys(
        {{m.clock + 1, SCAN_ESCAPE}, {m.clock + host::MASTER_CLOCK_HZ / 10, SCAN_ESCAPE | BREAK}});
}

void at_retrace(const host::Machine&)
{
    host::Machine& m = host::machine();
    host::advance_audio(m);
    if (!samples.empty()) {
        page_audio(samples.data(), int(samples.size()));
        samples_made += double(samples.size());
        samples.clear();
    }
    if (page_audio_ahead(samples_made, AUDIO_LEAD_SAMPLES)) {
        take_screen(m);
        page_wait_for_audio(samples_made, AUDIO_LEAD_SAMPLES);
    }
    if (escape_pressed) {
        press_escape(m);
    }
}

EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* event, void*)
{
    if (std::strcmp(event->key, "Escape") != 0) {
        return EM_FALSE;
    }
    escape_pressed = true;
    return EM_TRUE;
}

EM_BOOL on_animation_frame(double, void*)
{
    if (screen.serial != drawn_serial) {
        drawn_serial = screen.serial;
        page_draw(screen.rgba, screen.width, screen.height, screen.seconds, screen.frames);
    }
    return EM_TRUE;
}

}  // namespace

// One showing, from power-on to the program's exit; returns its exit code.
extern "C" EMSCRIPTEN_KEEPALIVE int intro_web_run()
{
    host::reset_machine();
    host::Machine& m = host::machine();
    m.trace_enabled = false;
    samples.clear();
    samples_made = 0;
    escape_pressed = false;
    host::set_audio_observer(m, [](const int16_t* data, size_t count) {
        samples.insert(samples.end(), data, data + count);
    });
    m.frame_observer = at_retrace;
    const int code = host::run_program(intro_main);
    host::Machine& after = host::machine();
    take_screen(after);
    page_show_ended(code, show_seconds(after), double(after.vga.frames));
    return code;
}

int main()
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key_down);
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
    return 0;
}
