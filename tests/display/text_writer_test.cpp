#include "display/text_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "platform/host/machine.h"
#include "tests/display/video_trace.h"

namespace {

constexpr uint32_t TEXT_WINDOW_BASE = uint32_t{TEXT_WINDOW_POSITION} * 65536;
constexpr uint8_t ESC = 0x01;
constexpr uint8_t ESC_BREAK = 0x81;
constexpr uint8_t A_MAKE = 0x1E;

// 18.2 Hz: one BIOS tick is 65,536 counts of the timer chip.
constexpr uint64_t TICK_CLOCKS = BIOS_TICK_CLOCKS;

// The order of what the main flow did, from the trace: W a window move, S a run of video
// stores, K a read of the keyboard port, T a run of tick reads that saw one count. A glyph
// is its stores, the two counts of a one-tick wait and the key read; a wait of n ticks sees
// n + 1 counts.
const std::string GLYPH = "STTK";
std::string hold(int ticks)
{
    return std::string(ticks + 1, 'T');
}

std::string order()
{
    std::string log;
    bool tick_since_read = false;
    for (const host::TraceEntry& e : host::machine().trace) {
        if (e.event == host::Event::HardwareInterrupt && e.port == 0x08) {
            tick_since_read = true;
        }
        if (e.in_interrupt) {
            continue;
        }
        if (e.event == host::Event::Interrupt && e.port == 0x10 && e.value == 0x4F05) {
            log += 'W';
        } else if (e.event == host::Event::VideoStore && (log.empty() || log.back() != 'S')) {
            log += 'S';
        } else if (e.event == host::Event::PortIn8 && e.port == 0x60) {
            log += 'K';
        } else if (e.event == host::Event::Interrupt && e.port == 0x1A) {
            if (log.empty() || log.back() != 'T' || tick_since_read) {
                log += 'T';
            }
            tick_since_read = false;
        }
    }
    return log;
}

uint32_t key_reads()
{
    uint32_t reads = 0;
    for (const host::TraceEntry& e : host::machine().trace) {
        reads += !e.in_interrupt && e.event == host::Event::PortIn8 && e.port == 0x60;
    }
    return reads;
}

// Keys as {tick, scan code}: each arrives halfway through that tick.
void type(const std::string& text, const std::vector<std::pair<uint32_t, uint8_t>>& keys = {})
{
    host::reset_machine();
    std::vector<host::KeyEvent> schedule;
    for (const auto& [tick, scan_code] : keys) {
        schedule.push_back({tick * TICK_CLOCKS + TICK_CLOCKS / 2, scan_code});
    }
    host::schedule_keys(schedule);
    pass_count = 0;
    type_text(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

// Screen position of the first pixel of each glyph typed.
std::vector<std::pair<uint32_t, uint32_t>> glyph_positions()
{
    std::vector<std::pair<uint32_t, uint32_t>> at;
    const std::vector<video_trace::Store> stores = video_trace::read().stores;
    for (size_t i = 0; i < stores.size(); i += 180) {
        at.emplace_back(stores[i].linear % 640, stores[i].linear / 640);
    }
    return at;
}

TEST(GlyphCell, BandsAre19RowsApart)
{
    struct Case {
        uint8_t code;
        uint16_t column, row;
    };
    const Case cases[] = {
        {0x20, 0, 0},   {0x21, 10, 0},   {0x3F, 310, 0}, {0x40, 0, 19},
        {0x41, 10, 19}, {0x5F, 310, 19}, {0x61, 10, 38}, {0x7F, 310, 38},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyph_cell(c.code), c.row * 320 + c.column) << int{c.code};
    }
    EXPECT_EQ(glyph_cell(0x7F) + 17 * 320 + 9, 55 * 320 + 319);  // the sheet's last cell pixel
}

TEST(BlitGlyph, CopiesTenByEighteenBackgroundIncluded)
{
    host::reset_machine();
    set_window_position(TEXT_WINDOW_POSITION);
    blit_glyph(glyph_cell(0x41), TEXT_PEN_START);
    const video_trace::Trace m = video_trace::read();
    ASSERT_EQ(m.stores.size(), 180u);
    for (uint32_t row = 0; row < 18; ++row) {
        for (uint32_t column = 0; column < 10; ++column) {
            const video_trace::Store& s = m.stores[row * 10 + column];
            EXPECT_EQ(s.linear, TEXT_WINDOW_BASE + TEXT_PEN_START + row * 640 + column);
            EXPECT_EQ(s.value, GlyphSheet[glyph_cell(0x41) + row * 320 + column]);
        }
    }
}

TEST(TypeText, PenStepsAlongTheLineToTheSecondLineAndBackAfterAPage)
{
    type(std::string(22, 'a') +
         "\x01"
         "b\x02"
         "c\x03");
    const auto at = glyph_positions();
    ASSERT_EQ(at.size(), 3u * 24);
    for (uint32_t i = 0; i < 22; ++i) {
        EXPECT_EQ(at[i], std::make_pair(412 + 10 * i, 210u));
    }
    EXPECT_EQ(at[22], std::make_pair(412u, 228u));  // offset 15,260
    EXPECT_EQ(at[23], std::make_pair(412u, 210u));  // offset 3,740
    EXPECT_EQ(at[24], std::make_pair(412u, 210u));  // the next pass starts at the first cell
}

TEST(TypeText, ThreePassesWithTheirHolds)
{
    struct Case {
        const char* what;
        std::string text;
        std::string pass;
    };
    const Case cases[] = {
        {"pages and passes",
         "ab\x02"
         "c\x03",
         GLYPH + GLYPH + hold(15) + GLYPH + hold(50)},
        {"other bytes are skipped",
         std::string("a\x05\x80\x00"
                     "b\x03",
                     6),
         GLYPH + GLYPH + hold(50)},
        {"the block's end ends a pass", "a", GLYPH + hold(50)},
        {"text after code 3 is never typed",
         "a\x03"
         "b",
         GLYPH + hold(50)},
    };
    for (const Case& c : cases) {
        type(c.text);
        EXPECT_EQ(order(), "W" + c.pass + c.pass + c.pass) << c.what;
        EXPECT_EQ(pass_count, 2) << c.what;
    }
}

TEST(TypeText, EscIsSeenOnlyAsTheLastKeyAfterAGlyphAndItsTick)
{
    // "a" whose key read comes at tick 1, page hold over ticks 1..16, "b" whose key read comes
    // at tick 17, then a pass hold over ticks 17..67; the second pass's page hold is at 68..83.
    const std::string text =
        "a\x02"
        "b\x03";
    const std::string one_pass = GLYPH + hold(15) + GLYPH + hold(50);
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> keys;
        std::string log;
        uint16_t passes;
    };
    const Case cases[] = {
        {"held from the start", {{0, ESC}}, "W" + GLYPH, 0},
        {"pressed during the hold", {{5, ESC}}, "W" + GLYPH + hold(15) + GLYPH, 0},
        {"pressed and let go within the hold",
         {{5, ESC}, {9, ESC_BREAK}},
         "W" + one_pass + one_pass + one_pass,
         2},
        {"another key after it", {{5, ESC}, {9, A_MAKE}}, "W" + one_pass + one_pass + one_pass, 2},
        {"pressed in the second pass", {{80, ESC}}, "W" + one_pass + GLYPH + hold(15) + GLYPH, 1},
    };
    for (const Case& c : cases) {
        type(text, c.keys);
        EXPECT_EQ(order(), c.log) << c.what;
        EXPECT_EQ(pass_count, c.passes) << c.what;
    }
}

TEST(RunTextWriter, TypesTheEmbeddedTextThreeTimes)
{
    host::reset_machine();
    pass_count = 0;
    run_text_writer();
    uint32_t glyphs = 0;
    for (uint32_t i = 0; i < GREETINGS_TEXT_SIZE; ++i) {
        glyphs += GreetingsText[i] >= 0x20 && GreetingsText[i] <= 0x7F;
    }
    EXPECT_EQ(key_reads(), 3 * glyphs);
    EXPECT_EQ(video_trace::read().window_moves.size(), 1u);
    EXPECT_EQ(pass_count, 2);
}

}  // namespace
