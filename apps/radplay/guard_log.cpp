/*
 * Keeps one record for each kind of player guard that fires and turns it into a line of text.
 * watch_guards installs on_guard as the player's observer; the first hit of a guard stores its
 * place, channel and value, and later ones only raise its count. The log and the run are borrowed
 * through file-wide pointers, so both must outlive the watching, which stop_watching_guards ends,
 * and a second watch_guards replaces the first. describe needs only the finished record.
 */
#include "apps/radplay/guard_log.h"

#include <algorithm>

#include "music/player_state.h"

namespace radplay {
namespace {

GuardLog* watched_log = nullptr;
const ModuleRun* watched_run = nullptr;

constexpr uint8_t NO_PATTERN = 0xFF;

void on_guard(PlayerGuard guard, uint8_t channel, uint16_t value)
{
    std::vector<GuardHit>& hits = watched_log->hits;
    auto hit = std::find_if(hits.begin(), hits.end(),
                            [guard](const GuardHit& h) { return h.guard == guard; });
    if (hit != hits.end()) {
        ++hit->count;
        return;
    }
    const ModuleRun& run = *watched_run;
    const PlayerState& s = player_state;
    GuardHit h;
    h.guard = guard;
    h.count = 1;
    h.at_start_up = !run.started;
    // One more than run.ticks, so a hit while ticks is 0 is put at tick 1.
    h.tick = run.ticks + 1;
    h.place = run.place;
    // Before the run has started, the player's position and order list are not read: the order is
    // put at 0 and the pattern as none.
    h.order = run.started ? s.order_pos : 0;
    const uint8_t entry = run.started ? run.module[s.order_list + h.place.order] : NO_PATTERN;
    // An entry that is no pattern number is also stored as NO_PATTERN, and where then leaves the
    // pattern out.
    h.pattern = entry < RAD_PATTERNS ? entry : NO_PATTERN;
    h.channel = channel;
    h.value = value;
    hits.push_back(h);
}

// Order guards name their order entry themselves.
bool names_its_order(PlayerGuard guard)
{
    return guard == PlayerGuard::order_pattern || guard == PlayerGuard::order_jump_past ||
           guard == PlayerGuard::order_jump_circle;
}

std::string where(const GuardHit& h)
{
    if (h.at_start_up) {
        return "at start-up: ";
    }
    if (names_its_order(h.guard)) {
        return "";
    }
    std::string text = "order " + std::to_string(h.place.order);
    if (h.pattern != NO_PATTERN) {
        text += " (pattern " + std::to_string(h.pattern) + ")";
    }
    text += ", line " + std::to_string(h.place.line);
    // The channel guard's own message gives the channel from value, so it is not named here as
    // well.
    if (h.channel != GUARD_NO_CHANNEL && h.guard != PlayerGuard::channel) {
        text += ", channel " + std::to_string(h.channel);
    }
    return text + ": ";
}

}  // namespace

void watch_guards(GuardLog& log, const ModuleRun& run)
{
    watched_log = &log;
    watched_run = &run;
    // Installed last, so that on_guard, which does not check them, finds both pointers set;
    // stop_watching_guards goes the other way round.
    player_guard_observer = on_guard;
}

void stop_watching_guards()
{
    player_guard_observer = nullptr;
    watched_log = nullptr;
    watched_run = nullptr;
}

std::string describe(const GuardHit& h)
{
    const std::string v = std::to_string(h.value);
    const std::string position = std::to_string(h.order);
    std::string what;
    switch (h.guard) {
        case PlayerGuard::instrument_number:
            what =
                "instrument number " + v + " in the list is above 31: its record is stepped over";
            break;
        case PlayerGuard::order_pattern:
            what = h.value & RAD_ORDER_JUMP
                       ? "order entry " + position +
                             " is a jump, which entry 0 cannot be: " + "played as an empty pattern"
                       : "order entry " + position + " names pattern " + v +
                             ", above 31: played as an empty pattern";
            break;
        case PlayerGuard::order_jump_past:
            what = "order entry " + position + " jumps to position " + v +
                   ", past the order list: play goes on at position 0";
            break;
        case PlayerGuard::order_jump_circle:
            what = "order entry " + position + " is one of jumps that lead only to each other " +
                   "(" + v + " followed): play gives up on an empty pattern";
            break;
        case PlayerGuard::pattern_past_end:
            what = "the pattern's data runs past the module's end (offset " + v +
                   "): the pattern ends there";
            break;
        case PlayerGuard::instrument_record:
            what = "instrument " + v + "'s record, left by an earlier module, lies past this " +
                   "module's end: nothing is loaded";
            break;
        case PlayerGuard::channel:
            what = "a note record for channel " + v + ", above 8, is ignored";
            break;
        case PlayerGuard::note:
            what = "note " + v + " is struck, which has no pitch: keyed off and not on again";
            break;
        case PlayerGuard::pitch: {
            // The pitch arrives as 16 unsigned bits, so one below 0 has wrapped: 65,531 is shown
            // as -5, while 2,800 stays 2,800.
            const int pitch = int16_t(h.value) < 0 ? int16_t(h.value) : int(h.value);
            what = "a slide takes the pitch to " + std::to_string(pitch) +
                   ", beyond 0-2751: written at the end of the chip's range";
            break;
        }
    }
    std::string text = where(h) + what;
    if (h.count > 1) {
        text += " (" + std::to_string(h.count) + " times)";
    }
    return text;
}

}  // namespace radplay
