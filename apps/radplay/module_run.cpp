/*
 * Drives the player one tick at a time and keeps a record of where it is and what it sounded like.
 * start_module has to come first: it hooks the machine's audio to the run, and each play_tick then
 * notes the position, runs the tick and collects its samples. The position lives in the global
 * player_state, not in the run, so only one run can be played at a time.
 */
#include "apps/radplay/module_run.h"

#include <utility>

#include "music/line_sequencing.h"
#include "music/music_timer.h"
#include "music/opl2_access.h"
#include "platform/host/machine.h"

namespace radplay {
namespace {

constexpr uint8_t KEY_ON = 0x20;
constexpr uint8_t ATTENUATION = 0x3F;
constexpr uint8_t NO_PATTERN = 0xFF;

// An entry of 5 gives 5; a jump or a number from RAD_PATTERNS up gives NO_PATTERN.
uint8_t pattern_at(uint16_t order)
{
    const PlayerState& s = player_state;
    const uint8_t entry = s.module.data[s.order_list + order];
    return entry < RAD_PATTERNS ? entry : NO_PATTERN;
}

// Rounds up: exactly two sample periods give 2, one clock more gives 3.
uint64_t samples_before(uint64_t clock)
{
    return (clock + OPL2_SAMPLE_CLOCKS - 1) / OPL2_SAMPLE_CLOCKS;
}

}  // namespace

bool start_module(ModuleRun& run, std::vector<uint8_t> module, SongPlace loop, uint64_t start_clock)
{
    run = ModuleRun{};
    // Moved in before the start, since the player goes on reading these bytes in place.
    run.module = std::move(module);
    run.loop = loop;
    run.start_clock = start_clock;
    run.started = music_host::start_module(
        run.module.data(), static_cast<uint32_t>(run.module.size()), run.play, start_clock);
    host::Machine& m = host::machine();
    run.first_sample = samples_before(run.play.start_up_clock);
    // The observer holds a reference to run, which must therefore stay where it is while audio is
    // made.
    host::set_audio_observer(m, [&run](const int16_t* samples, size_t count) {
        run.samples.insert(run.samples.end(), samples, samples + count);
        run.samples_made += count;
    });
    return run.started;
}

std::optional<SongPlace> next_line_place(const ModuleRun&)
{
    const PlayerState& s = player_state;
    if (s.speed_countdown != 0) {
        return std::nullopt;
    }
    return SongPlace{s.order_pos, s.line};
}

TickView play_tick(ModuleRun& run)
{
    const PlayerState& s = player_state;
    TickView view;
    // Worked out before the tick is run, while play.ticks still counts only the earlier ones, so
    // this is the moment the tick is due.
    view.sample = samples_before(run.play.first_tick_clock + run.play.ticks * MUSIC_TICK_CLOCKS) -
                  run.first_sample;
    if (s.speed_countdown == 0) {
        run.place = {s.order_pos, s.line};
        // The first arrival at the loop's place starts the loop; each later one ends a pass.
        if (run.place == run.loop && run.loop_arrivals++ > 0) {
            ++run.passes;
        }
    }
    music_host::play_ticks(run.play, 1);
    host::advance_audio(host::machine());
    ++run.ticks;
    view.tick = run.ticks;
    view.place = run.place;
    view.pattern = pattern_at(run.place.order);
    view.speed = s.speed;
    view.passes = run.passes;
    for (uint8_t ch = 0; ch < PLAYER_CHANNELS; ++ch) {
        const ChannelState& c = s.channels[ch];
        view.channels[ch].key_on = c.freq_high & KEY_ON;
        // The chip's level is an attenuation: 0 shows as 63, 63 as 0. The mask drops the
        // register's two upper bits.
        view.channels[ch].volume =
            static_cast<uint8_t>(ATTENUATION - (c.carrier_level & ATTENUATION));
    }
    return view;
}

void move_to_order(ModuleRun&, uint16_t order)
{
    PlayerState& s = player_state;
    // next_order steps from the position before the target, following jumps as play does.
    s.order_pos =
        order == 0 ? static_cast<uint16_t>(s.order_count - 1) : static_cast<uint16_t>(order - 1);
    s.line = 0;
    // A countdown of 0 makes the next tick a line tick.
    s.speed_countdown = 0;
    next_order();
}

std::vector<uint16_t> pattern_orders(const ModuleRun&)
{
    const PlayerState& s = player_state;
    std::vector<uint16_t> orders;
    for (uint16_t pos = 0; pos < s.order_count; ++pos) {
        if (!(s.module.data[s.order_list + pos] & RAD_ORDER_JUMP)) {
            orders.push_back(pos);
        }
    }
    return orders;
}

void stop_module(ModuleRun& run)
{
    // The timer goes first, so no tick can write to the chip after the reset.
    music_host::stop_module(run.play);
    opl_reset();
    host::advance_audio(host::machine());
}

}  // namespace radplay
