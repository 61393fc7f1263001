#include "apps/intro/timeline.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/program_trace.h"
#include "platform/pc_hardware.h"

namespace {

using host::Event;
using host::TraceEntry;

constexpr uint64_t TICK_CLOCKS = BIOS_TICK_CLOCKS;
// Uploads closer than this belong to one fade: a level every three frames.
constexpr uint64_t FADE_GAP_CLOCKS = MASTER_CLOCK_HZ / 10;
// Holds on the tick count shorter than this are the text writer's pacing, not phases.
constexpr uint64_t HOLD_MIN_CLOCKS = 40 * TICK_CLOCKS;

double seconds(uint64_t clocks)
{
    return double(clocks) / MASTER_CLOCK_HZ;
}

std::string printed(const char* format, double a, double b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

struct Finder {
    std::vector<Phase> phases;

    // Palette uploads in progress and gathered into a fade.
    host::DacUploadReader dac;
    std::vector<std::pair<uint64_t, uint32_t>> uploads;  // clock, sum of components

    // Runs of the same kind of main-flow call.
    std::string run_name;
    uint64_t run_start = 0, run_end = 0;
    uint32_t run_count = 0;

    // Timer chip programming: control word, then low and high byte.
    int pit_bytes = -1;
    uint16_t pit_divisor = 0;

    uint64_t irq0_count = 0;
    uint64_t irq0_taken_clock = 0;
    uint64_t longest_irq0_clocks = 0;
    bool in_irq0 = false;  // the interrupt being handled is IRQ0, not the keyboard's

    // The BIOS's tick count, as the timer chip drives it: one tick for every 65,536 counts of
    // its input clock, reached on the IRQ0 whose count completes them (on each one at the
    // BIOS's own rate, on every second or third one at the music's 50 Hz).
    uint32_t divisor = 65536;
    uint32_t divisor_counts = 0;
    uint64_t bios_ticks = 0;
    uint64_t run_start_bios_ticks = 0;

    void bios_tick_due()
    {
        divisor_counts += divisor;
        if (divisor_counts >= 65536) {
            divisor_counts -= 65536;
            ++bios_ticks;
        }
    }
    bool palette_since_mode_set = false;
    // The last main-flow call that was neither a DAC access nor a retrace poll.
    uint64_t last_other_clock = 0;
    uint64_t fade_floor_clock = 0;

    void end_fade()
    {
        if (uploads.empty()) {
            return;
        }
        const uint64_t first = uploads.front().first;
        const uint64_t end = uploads.back().first;
        if (uploads.size() == 1) {
            phases.push_back({first, first, "palette set", "", {}});
        } else {
            // Each level waits its frames before its upload: the fade began about one level's
            // time before the first upload, and not before the call that came before it.
            const uint64_t level_clocks = (end - first) / (uploads.size() - 1);
            const uint64_t start = std::max(first - level_clocks, fade_floor_clock);
            const bool in = uploads.front().second < uploads.back().second;
            counted(start, end, in ? "fade-in" : "fade-out", "levels", uploads.size(), "levels");
        }
        palette_since_mode_set = true;
        uploads.clear();
    }

    // A phase with one count: "45 ticks" for the reader, {"ticks": 45} for programs.
    void counted(uint64_t from, uint64_t to, const std::string& name, const char* figure,
                 uint64_t count, const char* what)
    {
        phases.push_back(
            {from, to, name, std::to_string(count) + " " + what, {{figure, double(count)}}});
    }

    void end_run()
    {
        if (run_count == 0) {
            return;
        }
        if (run_name == "hold") {
            // The BIOS ticks that passed between the first read of the count and the last:
            // a hold on 16-bit tick counts ends when the count has moved that far.
            if (run_end - run_start >= HOLD_MIN_CLOCKS) {
                counted(run_start, run_end, "held on the tick count", "ticks",
                        bios_ticks - run_start_bios_ticks, "ticks");
            }
        } else if (run_name == "screen blanked") {
            counted(run_start, run_end, run_name, "outputs", run_count, "DOS character outputs");
        } else if (run_name == "picture" || run_name == "window moved") {
            counted(run_start, run_end, run_name, "window_moves", run_count, "window moves");
        } else if (run_name == "chip written") {
            counted(run_start, run_end, run_name, "writes", run_count, "register writes");
        }
        run_count = 0;
        run_name.clear();
    }

    // A main-flow call of kind `name`: extends the run of that kind or starts a new one.
    void run(const std::string& name, uint64_t clock, bool counted = true)
    {
        end_fade();
        if (name != run_name) {
            end_run();
            run_name = name;
            run_start = clock;
            run_start_bios_ticks = bios_ticks;
        }
        run_end = clock;
        run_count += counted;
    }

    void single(uint64_t clock, const std::string& name, const std::string& details = "",
                std::vector<Figure> figures = {})
    {
        end_fade();
        end_run();
        phases.push_back({clock, clock, name, details, std::move(figures)});
    }

    // Keyboard reads: the text writer's Esc test after each glyph.
    uint64_t key_first = 0, key_last = 0, key_reads = 0;

    void port_out(const TraceEntry& e)
    {
        if (e.port == DAC_WRITE_INDEX_PORT || e.port == DAC_DATA_PORT) {
            if (dac.take(e)) {
                uint32_t sum = 0;
                for (uint8_t component : dac.upload.palette.rgb) {
                    sum += component;
                }
                if (!uploads.empty() && dac.upload.clock - uploads.back().first > FADE_GAP_CLOCKS) {
                    end_fade();
                }
                end_run();
                if (uploads.empty()) {
                    fade_floor_clock = last_other_clock;
                }
                uploads.push_back({dac.upload.clock, sum});
            }
            return;
        }
        if (e.port == PIT_CONTROL_PORT && (e.value >> 6) == 0) {
            pit_bytes = 0;
            return;
        }
        if (e.port == PIT_CHANNEL_0_PORT && pit_bytes >= 0) {
            pit_divisor =
                static_cast<uint16_t>(pit_bytes == 0 ? e.value : pit_divisor | e.value << 8);
            if (++pit_bytes == 2) {
                divisor = pit_divisor == 0 ? 65536 : pit_divisor;
                divisor_counts = 0;
                const double hz = double(PIT_CLOCK_HZ) / divisor;
                single(e.clock, pit_divisor == 0 ? "timer at the BIOS rate" : "timer set",
                       printed("divisor %.0f, %.3f Hz", pit_divisor, hz),
                       {{"divisor", double(pit_divisor)}, {"hz", hz}});
                pit_bytes = -1;
            }
            return;
        }
        if (e.port == OPL2_ADDRESS_PORT || e.port == OPL2_DATA_PORT) {
            run("chip written", e.clock, e.port == OPL2_DATA_PORT);
        }
    }

    void service(const TraceEntry& e)
    {
        const uint8_t ah = e.value >> 8;
        if (e.port == 0x1A) {
            run("hold", e.clock);
        } else if (e.port == 0x21 && ah == 0x02) {
            run("screen blanked", e.clock);
        } else if (e.port == 0x21 && ah == 0x09) {
            single(e.clock, "message printed", "INT 21h AH=09h");
        } else if (e.port == 0x21 && ah == 0x4C) {
            single(e.clock, "exit", "code " + std::to_string(e.value & 0xFF),
                   {{"code", double(e.value & 0xFF)}});
        } else if (e.port == 0x10 && e.value == 0x1100) {
            single(e.clock, "text font loaded", "INT 10h AX=1100h");
        } else if (e.port == 0x10 && e.value == 0x0200) {
            single(e.clock, "cursor placed", "INT 10h AH=02h");
        } else if (e.port == 0x10 && e.value == 0x4F02) {
            single(e.clock, "mode 0x101", "INT 10h AX=4F02h");
            palette_since_mode_set = false;
        } else if (e.port == 0x10 && e.value == 0x4F05) {
            // The picture's decoder moves the window until it sets the picture's palette.
            end_fade();
            run(palette_since_mode_set ? "window moved" : "picture", e.clock);
        } else if (e.port == 0x10 && ah == 0x00) {
            single(e.clock, "text mode " + std::to_string(e.value & 0xFF), "INT 10h AH=00h");
        }
    }

    void entry(const TraceEntry& e)
    {
        if (e.in_interrupt) {
            if (e.event == Event::HardwareInterrupt) {
                in_irq0 = e.port == 8;
                if (in_irq0) {
                    ++irq0_count;
                    irq0_taken_clock = e.clock;
                    bios_tick_due();
                }
            } else if (in_irq0) {
                // Up to the handler's last access.
                longest_irq0_clocks = std::max(longest_irq0_clocks, e.clock - irq0_taken_clock);
            }
            return;
        }
        const bool port_access = e.event != Event::Interrupt && e.event != Event::VideoStore &&
                                 e.event != Event::VideoWindow;
        const bool dac_or_retrace = (e.port >= DAC_READ_INDEX_PORT && e.port <= DAC_DATA_PORT) ||
                                    e.port == INPUT_STATUS_PORT;
        if (!dac_or_retrace || !port_access) {
            last_other_clock = e.clock;
        }
        switch (e.event) {
            case Event::PortOut8:
                port_out(e);
                break;
            case Event::PortOut16:
                if (e.port == CRTC_INDEX_PORT && e.value == 0x100A) {
                    single(e.clock, "cursor hidden", "CRTC 0x0A = 0x10");
                }
                break;
            case Event::PortIn8:
                if (e.port == KEYBOARD_DATA_PORT) {
                    end_run();
                    key_first = key_reads++ == 0 ? e.clock : key_first;
                    key_last = e.clock;
                } else if (e.port == OPL2_ADDRESS_PORT) {
                    run("chip written", e.clock, false);
                }
                break;
            case Event::Interrupt:
                service(e);
                break;
            case Event::VideoStore:
                // The picture is decoded from its first store after the mode set until its
                // palette is set.
                if (!palette_since_mode_set) {
                    run("picture", e.clock, false);
                }
                break;
            default:
                break;
        }
    }
};

}  // namespace

std::vector<Phase> find_phases(const std::vector<TraceEntry>& trace)
{
    Finder finder;
    for (const TraceEntry& e : trace) {
        finder.entry(e);
    }
    finder.end_run();
    finder.end_fade();
    if (finder.key_reads > 0) {
        finder.counted(finder.key_first, finder.key_last, "text writer", "keyboard_reads",
                       finder.key_reads, "keyboard reads");
    }
    std::stable_sort(finder.phases.begin(), finder.phases.end(),
                     [](const Phase& a, const Phase& b) { return a.clock < b.clock; });
    if (finder.irq0_count > 0 && !trace.empty()) {
        const double longest_us = seconds(finder.longest_irq0_clocks) * 1e6;
        finder.phases.push_back(
            {trace.back().clock,
             trace.back().clock,
             "IRQ0 taken",
             std::to_string(finder.irq0_count) + " times in all, the longest " +
                 printed("%.0f us", longest_us),
             {{"count", double(finder.irq0_count)}, {"longest_us", longest_us}}});
    }
    return finder.phases;
}

std::string format_timeline(const std::vector<Phase>& phases)
{
    std::string text;
    for (const Phase& p : phases) {
        std::string line = printed("%8.3f s  ", seconds(p.clock));
        line += p.end_clock > p.clock ? printed("%7.3f s  ", seconds(p.end_clock - p.clock))
                                      : std::string(11, ' ');
        line += p.name;
        if (!p.details.empty()) {
            line += " (" + p.details + ")";
        }
        text += line + "\n";
    }
    return text;
}

nlohmann::json timeline_json(const std::vector<Phase>& phases)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Phase& p : phases) {
        nlohmann::json phase = {{"name", p.name},
                                {"start", seconds(p.clock)},
                                {"end", seconds(p.end_clock)},
                                {"start_clock", p.clock},
                                {"end_clock", p.end_clock}};
        for (const Figure& f : p.figures) {
            const auto whole = static_cast<int64_t>(f.value);
            if (double(whole) == f.value) {
                phase[f.name] = whole;
            } else {
                phase[f.name] = f.value;
            }
        }
        list.push_back(std::move(phase));
    }
    return list;
}
