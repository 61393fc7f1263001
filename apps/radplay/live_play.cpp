#include "apps/radplay/live_play.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

#include "apps/radplay/pattern_grid.h"
#include "apps/radplay/play_screen.h"
#include "apps/radplay/sound_out.h"
#include "apps/radplay/terminal.h"
#include "platform/host/opl2/opl2_stream.h"

namespace radplay {
namespace {

// Sound made ahead of what is heard: enough to ride out a busy machine, little enough that
// the screen and the keys answer at once.
constexpr double LEAD_SECONDS = 0.12;
constexpr int SCREEN_HZ = 30;
constexpr uint8_t NO_PATTERN = 0xFF;

bool unicode_terminal()
{
    const char* lang = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : std::getenv("LANG");
    return lang && std::string(lang).find("UTF-8") != std::string::npos;
}

// The pattern entry after (or before) the one that order `now` plays, round the list.
uint16_t neighbour_order(const std::vector<uint16_t>& orders, uint16_t now, bool forward)
{
    size_t i = 0;
    while (i < orders.size() && orders[i] < now) {
        ++i;
    }
    const bool at_now = i < orders.size() && orders[i] == now;
    return forward ? orders[(i + at_now) % orders.size()]
                   : orders[(i + orders.size() - 1) % orders.size()];
}

struct Live {
    Live(ModuleRun& r, GuardLog& g, const LiveSettings& s) : run(r), guards(g), settings(s) {}
    ModuleRun& run;
    GuardLog& guards;
    const LiveSettings& settings;
    SoundOutPtr sound{nullptr, nullptr};
    bool screen = false;
    bool unicode = false;
    std::deque<TickView> made;  // ticks made and not yet heard, oldest first
    TickView heard;             // the latest tick heard
    bool have_heard = false;
    uint64_t cleared_at = 0;  // samples made when the sound device was last emptied
    bool paused = false;
    bool ended = false;
    PatternGrid grid{};
    uint8_t grid_pattern = NO_PATTERN;
    std::vector<std::string> corrections;
    uint16_t printed_order = 0xFFFF;
    uint32_t printed_passes = 0;
};

void move_order(Live& l, bool forward)
{
    const std::vector<uint16_t> orders = pattern_orders(l.run);
    if (orders.empty()) {
        return;
    }
    move_to_order(l.run, neighbour_order(orders, l.have_heard ? l.heard.place.order : 0, forward));
    // What was made for the old position is not heard: the new one starts at once.
    clear_sound(*l.sound);
    l.run.samples.clear();
    l.made.clear();
    l.cleared_at = l.run.samples_made;
}

bool take_key(Live& l)
{
    const Key key = read_key();
    switch (key) {
        case Key::quit:
            return false;
        case Key::pause:
            if (!l.ended) {
                l.paused = !l.paused;
                pause_sound(*l.sound, l.paused);
            }
            break;
        case Key::next_order:
        case Key::previous_order:
            if (!l.ended && !l.paused) {
                move_order(l, key == Key::next_order);
            }
            break;
        case Key::none:
            break;
    }
    return true;
}

void make_sound(Live& l)
{
    while (!l.paused && !l.ended && queued_samples(*l.sound) < LEAD_SECONDS * OPL2_SAMPLE_RATE_HZ) {
        if (play_is_over(l.run, l.settings.length)) {
            l.ended = true;
            break;
        }
        l.made.push_back(play_tick(l.run));
        queue_sound(*l.sound, l.run.samples.data(), l.run.samples.size());
        l.run.samples.clear();
    }
}

void follow_the_ear(Live& l)
{
    // Once play has ended and everything made is heard, so are the last ticks: the chip makes
    // a sample only once no later write can change it, so it trails their clocks by a sample
    // or two.
    const bool all_heard = l.ended && queued_samples(*l.sound) <= 0;
    const double heard = all_heard ? 1e300 : double(l.cleared_at) + heard_samples(*l.sound);
    while (!l.made.empty() && double(l.made.front().sample) <= heard) {
        l.heard = l.made.front();
        l.have_heard = true;
        l.made.pop_front();
    }
    if (l.have_heard && l.heard.pattern != l.grid_pattern) {
        l.grid_pattern = l.heard.pattern;
        l.grid = read_pattern_grid(l.run.module, l.grid_pattern);
    }
    while (l.corrections.size() < l.guards.hits.size()) {
        l.corrections.push_back(describe(l.guards.hits[l.corrections.size()]));
        if (!l.screen) {
            std::fprintf(stderr, "radplay: %s: corrected: %s\n", l.settings.path.c_str(),
                         l.corrections.back().c_str());
        }
    }
}

void show(Live& l)
{
    const double seconds = l.have_heard ? l.heard.sample / double(OPL2_SAMPLE_RATE_HZ) : 0;
    if (l.screen) {
        ScreenState st;
        st.title = l.settings.title;
        st.order_count = player_state.order_count;
        st.view = l.have_heard ? &l.heard : nullptr;
        st.grid = &l.grid;
        st.seconds = seconds;
        st.paused = l.paused;
        st.ended = l.ended && l.made.empty();
        st.corrections = l.corrections;
        st.columns = screen_columns();
        st.rows = screen_rows();
        st.unicode = l.unicode;
        draw_screen(play_screen(st));
        return;
    }
    if (l.have_heard &&
        (l.heard.place.order != l.printed_order || l.heard.passes != l.printed_passes)) {
        l.printed_order = l.heard.place.order;
        l.printed_passes = l.heard.passes;
        const std::string pattern =
            l.heard.pattern < RAD_PATTERNS ? std::to_string(l.heard.pattern) : "--";
        std::printf("%s  order %u/%u  pattern %s  pass %u\n", clock_text(seconds).c_str(),
                    l.heard.place.order, player_state.order_count, pattern.c_str(),
                    l.heard.passes + 1);
        std::fflush(stdout);
    }
}

}  // namespace

void play_live(ModuleRun& run, GuardLog& guards, const LiveSettings& settings)
{
    Live l(run, guards, settings);
    std::string silent_because;
    l.sound = open_sound_out(silent_because);
    if (!silent_because.empty()) {
        std::fprintf(stderr, "radplay: no sound (%s); playing silent\n", silent_because.c_str());
    }
    take_keys();
    l.screen = !settings.plain && open_screen();
    l.unicode = unicode_terminal();
    // The sound is topped up every few milliseconds, the screen drawn SCREEN_HZ times a second.
    using Clock = std::chrono::steady_clock;
    auto next_frame = Clock::now();
    while (take_key(l)) {
        make_sound(l);
        follow_the_ear(l);
        if (Clock::now() >= next_frame) {
            show(l);
            next_frame = Clock::now() + std::chrono::microseconds(1000000 / SCREEN_HZ);
        }
        if (l.ended && l.made.empty() && queued_samples(*l.sound) <= 0) {
            show(l);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    restore_terminal();
    if (l.screen) {
        for (const std::string& line : l.corrections) {
            std::fprintf(stderr, "radplay: %s: corrected: %s\n", settings.path.c_str(),
                         line.c_str());
        }
    }
}

}  // namespace radplay
