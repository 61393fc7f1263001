#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/intro/timeline.h"
#include "intro/host/show_run.h"

namespace {

constexpr uint64_t SECOND = MASTER_CLOCK_HZ;

struct Show {
    int exit_code;
    std::vector<Phase> phases;
    uint64_t end_clock;
    uint32_t end_ticks;
    uint64_t first_picture_store = 0;  // the first video store after the mode set
    uint64_t first_window_move = 0;
};

Show run_show(uint32_t ticks_at_start, std::vector<host::KeyEvent> keys = {})
{
    intro_host::load_show(keys);
    host::set_bios_ticks(ticks_at_start);
    const int code = intro_host::run_show();
    Show run{code, find_phases(host::machine().trace), host::machine().clock, host::bios_ticks()};
    bool graphics = false;
    for (const host::TraceEntry& e : host::machine().trace) {
        if (e.in_interrupt) {
            continue;
        }
        graphics |= e.event == host::Event::Interrupt && e.port == 0x10 && e.value == 0x4F02;
        if (graphics && e.event == host::Event::VideoStore && run.first_picture_store == 0) {
            run.first_picture_store = e.clock;
        }
        if (e.event == host::Event::Interrupt && e.port == 0x10 && e.value == 0x4F05 &&
            run.first_window_move == 0) {
            run.first_window_move = e.clock;
        }
    }
    return run;
}

// A key pressed during the credits, and another while the text is typed, 10 ms into a music
// tick: the keyboard's interrupt comes well after the timer's.
constexpr uint64_t KEY_IN_THE_WRITER = 30 * SECOND + SECOND / 100;

// The show, once, with those keys pressed and released.
const Show& show()
{
    static const Show result = run_show(0, {{1 * SECOND, 0x1E},
                                            {1 * SECOND + SECOND / 10, 0x9E},
                                            {KEY_IN_THE_WRITER, 0x30},
                                            {KEY_IN_THE_WRITER + SECOND / 10, 0xB0}});
    return result;
}

double figure(const Phase& phase, const std::string& name)
{
    for (const Figure& f : phase.figures) {
        if (f.name == name) {
            return f.value;
        }
    }
    ADD_FAILURE() << phase.name << " has no figure " << name;
    return -1;
}

std::vector<const Phase*> all_named(const std::string& name)
{
    std::vector<const Phase*> found;
    for (const Phase& p : show().phases) {
        if (p.name == name) {
            found.push_back(&p);
        }
    }
    return found;
}

size_t index_of(const std::string& name, size_t from = 0)
{
    const std::vector<Phase>& phases = show().phases;
    for (size_t i = from; i < phases.size(); ++i) {
        if (phases[i].name == name) {
            return i;
        }
    }
    return phases.size();
}

TEST(Show, RunsItsStepsInOrderAndExitsZero)
{
    EXPECT_EQ(show().exit_code, 0);
    // Every step of the show, in its order, with the figure that tells it apart: the music
    // starts after the mode set and before the picture, and stops after the final fade and
    // before the chip's reset. Inside the text writer, its pass holds.
    struct Step {
        const char* name;
        const char* figure = nullptr;
        double value = 0;
    };
    const std::vector<Step> expected = {
        {"cursor hidden"},
        {"fade-out", "levels", 64},
        {"text font loaded"},
        {"screen blanked", "outputs", 2000},
        {"cursor placed"},
        {"message printed"},
        {"fade-in", "levels", 65},
        {"held on the tick count", "ticks", 45},
        {"fade-out", "levels", 64},
        {"mode 0x101"},
        {"chip written", "writes", 217},
        {"timer set", "divisor", 23863},
        {"picture", "window_moves", 4},
        {"palette set"},
        {"window moved", "window_moves", 1},
        {"text writer", "keyboard_reads", 3 * 8 * 44},
        {"held on the tick count"},
        {"held on the tick count"},
        {"held on the tick count"},
        {"fade-out", "levels", 64},
        {"timer at the BIOS rate", "divisor", 0},
        {"chip written", "writes", 214},
        {"text mode 3"},
        {"exit", "code", 0},
        {"IRQ0 taken"},
    };
    const std::vector<Phase>& phases = show().phases;
    ASSERT_EQ(phases.size(), expected.size()) << format_timeline(phases);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(phases[i].name, expected[i].name) << "step " << i << "\n"
                                                    << format_timeline(phases);
        if (expected[i].figure) {
            EXPECT_EQ(figure(phases[i], expected[i].figure), expected[i].value) << expected[i].name;
        }
    }
}

TEST(Show, HoldsTheCreditsFor45Ticks)
{
    const Phase& hold = show().phases[index_of("held on the tick count")];
    EXPECT_EQ(hold.details, "45 ticks");
    EXPECT_EQ(figure(hold, "ticks"), 45);
    EXPECT_NEAR(double(hold.end_clock - hold.clock), 45.0 * BIOS_TICK_CLOCKS, BIOS_TICK_CLOCKS);
}

// The timeline's own figures, as the show's structure gives them.
TEST(Timeline, CountsThePassHoldsInTicksOfTheBiosCount)
{
    // After each pass's last glyph: the page's 15 ticks and the pass's 50, then, but for the
    // last pass, the 1 tick after the next pass's first glyph, before its Esc test.
    const std::vector<const Phase*> holds = all_named("held on the tick count");
    ASSERT_EQ(holds.size(), 4u);
    EXPECT_EQ(figure(*holds[1], "ticks"), 15 + 50 + 1);
    EXPECT_EQ(figure(*holds[2], "ticks"), 15 + 50 + 1);
    EXPECT_EQ(figure(*holds[3], "ticks"), 15 + 50);
}

TEST(Timeline, StartsThePictureAtItsFirstStore)
{
    const Phase& picture = show().phases[index_of("picture")];
    EXPECT_EQ(picture.clock, show().first_picture_store);
    EXPECT_LT(picture.clock, show().first_window_move);
    EXPECT_GT(picture.clock, show().phases[index_of("timer set")].clock);
    EXPECT_EQ(figure(picture, "window_moves"), 4);
}

TEST(Timeline, TimesIrq0WithoutTheKeyboardsInterrupt)
{
    // The longest tick writes the chip about a hundred times, 30 port accesses a write:
    // about 3 ms. The key pressed 10 ms into a tick must not lengthen it.
    const Phase& irq0 = show().phases.back();
    ASSERT_EQ(irq0.name, "IRQ0 taken");
    EXPECT_GT(figure(irq0, "longest_us"), 1000);
    EXPECT_LT(figure(irq0, "longest_us"), 5000);
}

TEST(Show, LeavesTheMachineAsItFoundIt)
{
    show();
    const host::Machine& m = host::machine();
    EXPECT_EQ(m.vga.mode, host::VideoMode::Text80x25);
    EXPECT_EQ(host::interrupt_vector(8).segment, host::BIOS_TIMER_HANDLER.segment);
    EXPECT_EQ(host::interrupt_vector(8).offset, host::BIOS_TIMER_HANDLER.offset);
    EXPECT_EQ(m.pit.divisor, 65536u);
    EXPECT_TRUE(m.interrupts_enabled);
    // The keys pressed during the show are still in the BIOS buffer: the show never reads it.
    EXPECT_EQ(host::keyboard_buffer(), (std::vector<uint16_t>{0x1E61, 0x3062}));
}

// 0009:FE94: the typing runs across the wrap of the count's low 16 bits, 364 ticks in.
TEST(Show, StartedJustBeforeTheTickCountWrapsLastsItsFullLength)
{
    const Show late = run_show(0x9FE94);
    const auto writer = std::find_if(late.phases.begin(), late.phases.end(),
                                     [](const Phase& p) { return p.name == "text writer"; });
    ASSERT_NE(writer, late.phases.end());
    EXPECT_EQ(writer->details, "1056 keyboard reads");
    EXPECT_NEAR(double(late.end_clock), double(show().end_clock), BIOS_TICK_CLOCKS);
    EXPECT_EQ(late.end_ticks >> 16, 0xAu);
}

}  // namespace
