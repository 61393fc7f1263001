// The show in a browser page: the virtual PC run by the page, paced by its audio clock.
//
// The machine is paced (Pace::WallClock) with the page's own wait at the machine's one
// waiting point (Machine::wall_clock_wait): there the chip's samples made so far go to the
// page's audio worklet, and while more than AUDIO_LEAD_SAMPLES of them wait unplayed the
// program sleeps (Asyncify unwinds to the page). The worklet's playback position is thus the
// show's clock, whatever rate the monitor has. Each retrace's screen is kept with the sample
// it falls on, and at each display frame the page draws the latest one the sound has reached
// by the page's clock of the sound (show-clock.js): the virtual PC's own 70 or 60 Hz frames,
// seen at the page's rate and in step with the music.
//
// When the show has ended, the screen is the DOS prompt it returned to, its cursor blinking
// as on a VGA. A module dropped on the page is played in the embedded one's place from the
// next showing on; a showing can be stopped at once, at the waiting point.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "intro/host/chosen_module.h"
#include "intro/host/show_run.h"
#include "music/rad_format.h"
#include "platform/host/machine.h"
#include "platform/host/screen.h"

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
// The text cursor blinks 16 retraces on and 16 off, at the text mode's 70 Hz.
constexpr double CURSOR_PHASE_MS = 16 * 1000.0 / 70;
constexpr uint64_t CURSOR_PHASE_FRAMES = 16;
constexpr uint8_t STOPPED_CODE = 0xFF;

struct Screen {
    uint8_t rgba[MAX_WIDTH * MAX_HEIGHT * 4];
    int width = 0;
    int height = 0;
    double sample = 0;   // chip samples made before its retrace
    double seconds = 0;  // show time of the retrace
    double frames = 0;   // retrace starts since power-on
};

Screen screens[KEPT_SCREENS];
host::KeptFrame kept;          // the screen in RGB, converted again only where it changed
Screen prompt_screens[2];      // the DOS prompt after the show, cursor shown and not
uint32_t screens_taken = 0;    // screens[(n - 1) % KEPT_SCREENS] is the newest
uint32_t screens_drawn = 0;    // 1 + the number of the one on the canvas; 0 none
bool show_over = false;        // the last screen taken is the prompt the show returned to
int prompt_phase_shown = -1;   // of the prompt's cursor, on the canvas; -1 none
std::vector<int16_t> samples;  // made and not yet handed to the page
double samples_made = 0;
// Esc's make or break code, to send at the next retrace; 0 none.
uint8_t escape_code = 0;
bool stop_requested = false;
// A module dropped on the page: written here by the page, checked, and copied to where the
// show plays it from at the start of the next showing.
std::vector<uint8_t> staged_module(RAD_MAX_BYTES);
uint32_t staged_bytes = 0;  // 0: nothing waiting
std::vector<uint8_t> dropped_module;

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
EM_JS(void, page_show_ended, (int code, double seconds, double frames, double samples),
      { Module.introPage.ended(code, seconds, frames, samples); });

double show_seconds(const host::Machine& m)
{
    return double(m.clock) / MASTER_CLOCK_HZ;
}

void draw_into(Screen& screen, const host::Frame& frame, const host::Machine& m)
{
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
}

void take_screen(const host::Machine& m)
{
    host::update_frame(kept, m);
    draw_into(screens[screens_taken % KEPT_SCREENS], kept.frame, m);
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
    // The clock never runs backwards, and neither does the picture: a clock that stands (a
    // pause, a stalled sound) keeps the screen that the slack took early.
    const uint32_t due = screen_due(played);
    return screens_drawn != 0 && due + 1 < screens_drawn ? screens_drawn - 1 : due;
}

// The samples made up to the machine's clock, handed to the page.
void hand_over_audio(host::Machine& m)
{
    host::advance_audio(m);
    if (!samples.empty()) {
        page_audio(samples.data(), int(samples.size()));
        samples_made += double(samples.size());
        samples.clear();
    }
}

// The machine's one waiting point: the sound made so far goes out, and the program sleeps
// while the page has more of it waiting than the lead.
void wait_for_audio(host::Machine& m, uint64_t)
{
    hand_over_audio(m);
    if (page_audio_ahead(samples_made, AUDIO_LEAD_SAMPLES)) {
        page_wait_for_audio(samples_made, AUDIO_LEAD_SAMPLES);
    }
    if (stop_requested) {
        host::end_program(STOPPED_CODE);
    }
}

void at_retrace(const host::Machine&)
{
    host::Machine& m = host::machine();
    hand_over_audio(m);
    take_screen(m);
    if (escape_code != 0) {
        host::press_key(escape_code);
        escape_code = 0;
    }
}

// Esc as a PC keyboard gives it: the make code while it is held, the break code when it is
// let go. The browser's repeats of a held key change nothing.
EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*)
{
    if (std::strcmp(event->key, "Escape") != 0) {
        return EM_FALSE;
    }
    if (!event->repeat) {
        escape_code = type == EMSCRIPTEN_EVENT_KEYDOWN ? SCAN_ESCAPE : SCAN_ESCAPE | BREAK;
    }
    return EM_TRUE;
}

EM_BOOL on_animation_frame(double time, void*)
{
    if (screens_taken == 0) {
        return EM_TRUE;
    }
    const uint32_t due = screen_to_draw(page_clock(time));
    if (show_over && due + 1 == screens_taken) {
        // The sound has reached the exit: at the prompt, the cursor's phase from the page's
        // own clock.
        const int phase = int(time / CURSOR_PHASE_MS) % 2;
        if (prompt_phase_shown != phase) {
            prompt_phase_shown = phase;
            const Screen& s = prompt_screens[phase];
            page_draw(s.rgba, s.width, s.height, s.seconds, s.frames);
        }
        return EM_TRUE;
    }
    if (due + 1 != screens_drawn) {
        screens_drawn = due + 1;
        const Screen& s = screens[due % KEPT_SCREENS];
        page_draw(s.rgba, s.width, s.height, s.seconds, s.frames);
    }
    return EM_TRUE;
}

}  // namespace

// One showing, from power-on to the program's exit; returns its exit code, or 255 when it
// was stopped.
extern "C" EMSCRIPTEN_KEEPALIVE int intro_web_run()
{
    host::Machine& m = intro_host::load_show();
    m.trace_enabled = false;
    kept = host::KeptFrame{};
    screens_taken = 0;
    screens_drawn = 0;
    samples.clear();
    samples_made = 0;
    show_over = false;
    prompt_phase_shown = -1;
    escape_code = 0;
    stop_requested = false;
    if (staged_bytes != 0) {
        dropped_module.assign(staged_module.begin(), staged_module.begin() + staged_bytes);
        set_show_module(dropped_module.data(), staged_bytes);
        staged_bytes = 0;
    }
    host::set_audio_observer(m, [](const int16_t* data, size_t count) {
        samples.insert(samples.end(), data, data + count);
    });
    m.frame_observer = at_retrace;
    m.pace = host::Pace::WallClock;
    m.wall_clock_wait = wait_for_audio;
    const int code = intro_host::run_show();
    host::Machine& after = host::machine();
    if (stop_requested) {
        return STOPPED_CODE;
    }
    // COMMAND.COM puts up its prompt as the program exits: that is the exit's screen, and
    // from when the sound reaches it its cursor blinks.
    hand_over_audio(after);
    host::return_to_dos_prompt(after);
    take_screen(after);
    const uint64_t frames = after.vga.frames;
    for (uint64_t phase = 0; phase < 2; ++phase) {
        after.vga.frames = (frames / (2 * CURSOR_PHASE_FRAMES) * 2 + phase) * CURSOR_PHASE_FRAMES;
        draw_into(prompt_screens[phase], host::render_frame(after), after);
    }
    after.vga.frames = frames;
    show_over = true;
    page_show_ended(code, show_seconds(after), double(frames), samples_made);
    return code;
}

// Ends the showing under way at its next retrace; the page wakes a wait for the sound.
extern "C" EMSCRIPTEN_KEEPALIVE void intro_web_stop()
{
    stop_requested = true;
}

// Room for a module of up to 65,536 bytes, for the page to write a dropped one into.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* intro_web_module_buffer()
{
    return staged_module.data();
}

// Checks the `bytes` bytes written into the buffer: "" when the player takes them, and the
// show plays them from its next showing on; otherwise why not, and the show keeps its module.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_web_check_module(uint32_t bytes)
{
    if (bytes > staged_module.size()) {
        return rad_error_text(RadError::too_large);
    }
    const RadLayout layout = rad_read_layout({staged_module.data(), bytes});
    if (layout.error != RadError::none) {
        return rad_error_text(layout.error);
    }
    staged_bytes = bytes;
    return "";
}

int main()
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key);
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
    return 0;
}
