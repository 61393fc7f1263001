// The show in a browser page: the virtual PC run by the page, paced by its audio clock.
//
// The machine runs as fast as it can between retrace starts. At each one the chip's samples
// made so far go to the page's audio worklet, and while more than AUDIO_LEAD_SAMPLES of them
// wait unplayed the program sleeps (Asyncify unwinds to the page): the worklet's playback
// position is the show's clock, whatever rate the monitor has. Each retrace's screen is kept
// with the sample it falls on, and at each display frame the page draws the latest one the
// sound has reached by the page's clock of the sound (show-clock.js): the virtual PC's own 70
// or 60 Hz frames, seen at the page's rate and in step with the music.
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
// A tenth of a second at 49,716 Hz: enough to ride out a busy page or machine.
constexpr double AUDIO_LEAD_SAMPLES = 4972;
// More retraces than the lead holds, at 70 Hz.
constexpr uint32_t KEPT_SCREENS = 12;
// A quarter of a 60 Hz retrace period: 4.2 ms.
constexpr double SCREEN_SLACK_SAMPLES = double(OPL2_SAMPLE_RATE_HZ) / 60 / 4;
constexpr uint8_t SCAN_ESCAPE = 0x01;
constexpr uint8_t BREAK = 0x80;

struct Screen {
    uint8_t rgba[MAX_WIDTH * MAX_HEIGHT * 4];
    int width = 0;
    int height = 0;
    double sample = 0;   // chip samples made before its retrace
    double seconds = 0;  // show time of the retrace
    double frames = 0;   // retrace starts since power-on
};

Screen screens[KEPT_SCREENS];
uint32_t screens_taken = 0;  // screens[(n - 1) % KEPT_SCREENS] is the newest
uint32_t screens_drawn = 0;  // 1 + the number of the one on the canvas; 0 none
bool show_over = false;
std::vector<int16_t> samples;  // made and not yet handed to the page
double samples_made = 0;
bool escape_pressed = false;

EM_JS(void, page_audio, (const int16_t* data, int count),
      { Module.introPage.audio(HEAP16.subarray(data >> 1, (data >> 1) + count)); });
EM_JS(bool, page_audio_ahead, (double made, double lead),
      { return Module.introPage.audioAhead(made, lead); });
EM_JS(double, page_clock, (double time), { return Module.introPage.clock(time); });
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
    Screen& screen = screens[screens_taken % KEPT_SCREENS];
    const host::Frame frame = host::render_frame(m);
    const size_t pixels = size_t(frame.width) * size_t(frame.height);
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(&screen.rgba[i * 4], &frame.rgb[i * 3], 3);
        screen.rgba[i * 4 + 3] = 0xFF;
    }
    screen.width = frame.width;
    screen.height = frame.height;
    screen.sample = samples_made;
    screen.seconds = show_seconds(m);
    screen.frames = double(m.vga.frames);
    ++screens_taken;
}

// The number of the newest kept screen the sound has reached, or of the oldest kept.
uint32_t screen_due(double played)
{
    const uint32_t oldest = screens_taken > KEPT_SCREENS ? screens_taken - KEPT_SCREENS : 0;
    uint32_t n = screens_taken - 1;
    while (n > oldest && screens[n % KEPT_SCREENS].sample > played) {
        --n;
    }
    return n;
}

// The screen for a display frame at `played`: the newest the sound has reached, unless the
// one after the screen on the canvas is due within SCREEN_SLACK_SAMPLES either way. So a
// display at the retrace rate moves one screen a frame even when its frames fall close to
// the retraces' moments, where the slightest unevenness of the clock would show one screen
// twice and pass over the next.
uint32_t screen_to_draw(double played)
{
    const uint32_t next = screens_drawn;  // the number after the one on the canvas
    if (screens_drawn != 0 && next < screens_taken &&
        screen_due(played - SCREEN_SLACK_SAMPLES) <= next &&
        next <= screen_due(played + SCREEN_SLACK_SAMPLES)) {
        return next;
    }
    return screen_due(played);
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
    take_screen(m);
    if (page_audio_ahead(samples_made, AUDIO_LEAD_SAMPLES)) {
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

EM_BOOL on_animation_frame(double time, void*)
{
    if (screens_taken == 0) {
        return EM_TRUE;
    }
    const uint32_t due = show_over ? screens_taken - 1 : screen_to_draw(page_clock(time));
    if (due + 1 != screens_drawn) {
        screens_drawn = due + 1;
        const Screen& s = screens[due % KEPT_SCREENS];
        page_draw(s.rgba, s.width, s.height, s.seconds, s.frames);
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
    screens_taken = 0;
    screens_drawn = 0;
    show_over = false;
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
    show_over = true;
    page_show_ended(code, show_seconds(after), double(after.vga.frames));
    return code;
}

int main()
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key_down);
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
    return 0;
}
