// The whole show on the virtual PC, headless: the length of every phase as the machine saw it
// in its trace, and frames at chosen moments.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "display/text_writer.h"
#include "intro/host/show_run.h"
#include "platform/host/png.h"
#include "platform/host/program_trace.h"

namespace {

constexpr double TICK_S = 65536.0 / 1193180;
constexpr double TEXT_MODE_HZ = 70;
constexpr double GRAPHICS_HZ = 60;

double seconds(uint64_t clock)
{
    return double(clock) / MASTER_CLOCK_HZ;
}
uint64_t clock_at(double s)
{
    return static_cast<uint64_t>(s * MASTER_CLOCK_HZ);
}

// Past the text writer's three passes, in the final fade-out.
constexpr double LATE_S = 97.5;

struct Moment {
    double at_s;
    host::Frame frame;
};

struct ShowRun {
    int exit_code = -1;
    std::vector<uint64_t> dac_reads;  // main-flow writes of the DAC read index
    std::vector<uint64_t> uploads;    // main-flow writes of DAC write index 0
    uint64_t message_printed = 0;
    uint32_t key_reads = 0;
    std::vector<Moment> moments;
    // The last frame drawn in 640x480, late in the show, and the components of the last upload.
    host::Frame last_graphics;
    double last_graphics_s = 0;
    std::vector<uint8_t> last_upload;
};

ShowRun run_show(std::vector<double> moments_s, std::vector<host::KeyEvent> keys = {})
{
    ShowRun run;
    for (double s : moments_s) {
        run.moments.push_back({s, {}});
    }
    host::Machine& m = intro_host::load_show(keys);
    m.frame_observer = [&run](const host::Machine& m) {
        for (Moment& moment : run.moments) {
            if (moment.frame.width == 0 && m.clock >= clock_at(moment.at_s)) {
                moment.frame = host::render_frame(m);
            }
        }
        if (m.vga.mode == host::VideoMode::Vesa640x480x256 && m.clock > clock_at(LATE_S)) {
            run.last_graphics = host::render_frame(m);
            run.last_graphics_s = seconds(m.clock);
        }
    };
    run.exit_code = intro_host::run_show();
    const host::ProgramTrace t = host::read_program_trace(m.trace);
    run.dac_reads = t.dac_reads;
    for (const host::PaletteUpload& upload : t.uploads) {
        run.uploads.push_back(upload.clock);
    }
    if (!t.uploads.empty()) {
        const Palette& last = t.uploads.back().palette;
        run.last_upload.assign(last.rgb, last.rgb + sizeof last.rgb);
    }
    run.message_printed = t.strings_printed.empty() ? 0 : t.strings_printed.back();
    run.key_reads = static_cast<uint32_t>(t.keyboard_reads.size());
    m.frame_observer = nullptr;
    return run;
}

// The text phase at 13.7 s: the first page typed and held (the writer starts at about
// 11.05 s, after the 0.31 s of the picture's decode, types 44 glyphs a tick apart, the last
// at about 13.4 s, and then holds for 15 ticks).
constexpr double CREDITS_HELD_S = 6.5;
constexpr double FIRST_PAGE_HELD_S = 13.7;

const ShowRun& show()
{
    static const ShowRun run = run_show({CREDITS_HELD_S, FIRST_PAGE_HELD_S});
    return run;
}

TEST(WholeShow, PhasesLastAsTheyShouldWithinATick)
{
    const ShowRun& r = show();
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.dac_reads.size(), 3u);
    ASSERT_EQ(r.uploads.size(), 64u + 65 + 64 + 1 + 64);
    const auto& up = r.uploads;
    struct Span {
        const char* what;
        uint64_t from, to;
        double expected_s;
    };
    const Span spans[] = {
        {"first fade-out", r.dac_reads[0], up[63], 192 / TEXT_MODE_HZ},
        {"fade-in", r.message_printed, up[128], 195 / TEXT_MODE_HZ},
        {"credits hold", up[128], r.dac_reads[1], 45 * TICK_S},
        {"text phase", r.dac_reads[0], up[192], (192 + 195 + 192) / TEXT_MODE_HZ + 45 * TICK_S},
        {"three passes", up[193], r.dac_reads[2], 3 * (8 * (44 + 15) + 50) * TICK_S},
        {"final fade-out", r.dac_reads[2], up[257], 192 / GRAPHICS_HZ},
    };
    for (const Span& s : spans) {
        const double took_s = seconds(s.to - s.from);
        std::printf("%-15s %8.3f s (expected %.3f s)\n", s.what, took_s, s.expected_s);
        EXPECT_NEAR(took_s, s.expected_s, TICK_S) << s.what;
    }
    EXPECT_EQ(r.key_reads, 3u * 8 * 44);
}

// The box's cells as the first page of the text puts them: GlyphSheet pixels through the
// picture palette, widened to 8 bits as the frames are drawn.
TEST(WholeShow, FramesShowTheCreditsThePictureWithItsFirstPageAndBlackAtTheEnd)
{
    const ShowRun& r = show();
    const host::Frame& credits = r.moments[0].frame;
    const host::Frame& picture = r.moments[1].frame;
    ASSERT_EQ(credits.width, 640);
    ASSERT_EQ(credits.height, 400);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);

    // Credits: lit pixels only in the cells of the message's lines, some in each of them.
    int lit_per_row[25] = {};
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t* p = &credits.rgb[(y * 640 + x) * 3];
            if (p[0] | p[1] | p[2]) {
                const int row = y / 16, column = x / 8;
                ++lit_per_row[row];
                const bool in_message = (row == 10 && column >= 20 && column <= 57) ||
                                        (row == 11 && column >= 33 && column <= 44) ||
                                        ((row == 13 || row == 14) && column >= 44 && column <= 57);
                ASSERT_TRUE(in_message) << "lit at row " << row << " column " << column;
            }
        }
    }
    for (int row : {10, 11, 13, 14}) {
        EXPECT_GT(lit_per_row[row], 20) << row;
    }

    // The picture with the first page in its box.
    const uint8_t* palette = PictureStream + PICTURE_STREAM_SIZE - 768;
    auto widened = [](uint8_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); };
    for (int line = 0; line < 2; ++line) {
        for (int i = 0; i < 22; ++i) {
            const uint8_t code = GreetingsText[line * 23 + i];
            for (int row = 0; row < 18; ++row) {
                for (int column = 0; column < 10; ++column) {
                    const uint8_t index = GlyphSheet[glyph_cell(code) + row * 320 + column];
                    const int x = 412 + 10 * i + column, y = 210 + 18 * line + row;
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(picture.rgb[(y * 640 + x) * 3 + k],
                                  widened(palette[index * 3 + k] >> 2))
                            << "glyph " << i << " of line " << line << " at " << x << "," << y;
                    }
                }
            }
        }
    }

    // The end: the last upload is black. Frames are drawn at retrace starts, just before
    // that retrace's upload, so the last one in 640x480 still shows level 2 of 64, where no
    // component is above 1.
    EXPECT_EQ(r.last_upload, std::vector<uint8_t>(768, 0));
    ASSERT_EQ(r.last_graphics.width, 640);
    EXPECT_GT(r.last_graphics_s, 99.0);
    EXPECT_TRUE(std::all_of(r.last_graphics.rgb.begin(), r.last_graphics.rgb.end(),
                            [&](uint8_t c) { return c <= widened(1); }));

    // The frames as PNG files, as a viewer would look at them.
    char dir[] = "/tmp/show_frames_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::pair<const char*, const host::Frame*> files[] = {
        {"credits.png", &credits}, {"first_page.png", &picture}, {"end.png", &r.last_graphics}};
    for (const auto& [name, frame] : files) {
        const std::string path = std::string(dir) + "/" + name;
        std::string error;
        EXPECT_TRUE(host::write_png(*frame, path, error)) << error;
        EXPECT_EQ(unlink(path.c_str()), 0) << path;
    }
    rmdir(dir);
}

TEST(WholeShow, EscHeldFromTheTextPhaseEndsTheShowAfterTheFirstGlyph)
{
    const ShowRun r = run_show({}, {{MASTER_CLOCK_HZ * 5, 0x01}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.key_reads, 1u);
    EXPECT_EQ(r.uploads.size(), 64u + 65 + 64 + 1 + 64);
}

}  // namespace
