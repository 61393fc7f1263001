// show_capture DIR [--screens-at FILE]: the show on the host machine as the DOSBox check of the
// whole show compares it with INTRO.EXE's run (whole_show_check.py): begun as SETTICKS.EXE
// begins it there (dos/show_start.h). Writes into DIR:
//   chip.log      every chip write of the show, "CLOCK REGISTER VALUE" in hexadecimal
//   events.txt    what the graphics phase did when, one a line, master clocks in decimal:
//                   start CLOCK               the BIOS tick restarted (show_start.h)
//                   mode_set CLOCK            INT 10h AX=4F02h
//                   timer_set CLOCK           the music timer's divisor written
//                   decode CLOCK              the picture decoder's first store
//                   upload FIRST LAST         a palette upload: its first and last DAC write
//                   dac_read CLOCK            the DAC read index written: a fade begins
//                   glyph FIRST LAST X Y      a glyph: its first and last store, and where its
//                                             cell's top left pixel is on the screen
//                   exit CLOCK TICKS          DOS function 4Ch, the BIOS tick count then
//   decode.bin    the clock of each of the decoder's 307,200 stores after its first one,
//                 32 bits little-endian each
//   picture.bin   the screen's 307,200 pixels as the decoder leaves them
//   boxes.bin     the text box, x 412 to 631 and y 210 to 245, as each glyph leaves it: 36 rows
//                 of 220 pixels a glyph
//   screens.bin   with --screens-at FILE, one clock a line: at each, the 640x480 screen's
//                 307,200 pixels and the DAC's 768 components
//   pass_hold.ppm the frame in the middle of the hold after the first pass, its last page
//                 typed (binary PPM, 8 bits a component), and pass_hold.txt "FROM TO", that
//                 hold in seconds of the run (tests/e2e/example_kit_check.py)
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "intro/host/show_run.h"
#include "intro/intro.h"
#include "platform/host/chip_log.h"
#include "platform/host/machine.h"
#include "platform/pc_hardware.h"
#include "tests/e2e/dos/show_start.h"

namespace {

constexpr uint32_t BOX_LEFT = 412, BOX_TOP = 210, BOX_WIDTH = 220, BOX_HEIGHT = 36;
constexpr uint32_t GLYPH_STORES = 18 * 10;
constexpr uint32_t WINDOW_BYTES = 65536;

using host::Event;
using host::TraceEntry;

std::string events_of(const std::vector<TraceEntry>& trace, std::vector<uint32_t>& decode,
                      uint64_t& decode_first, std::vector<uint64_t>& glyph_starts,
                      std::vector<uint64_t>& glyph_ends, uint32_t exit_ticks)
{
    std::string text;
    auto line = [&text](const char* name, std::initializer_list<uint64_t> values) {
        text += name;
        for (uint64_t v : values) {
            text += " " + std::to_string(v);
        }
        text += "\n";
    };
    bool graphics = false, timer_set = false, started = false;
    int divisor_bytes = -1;
    uint64_t upload_first = 0, upload_last = 0;
    int upload_bytes = -1;
    uint16_t window = 0;
    std::vector<const TraceEntry*> glyph;
    auto end_glyph = [&] {
        if (glyph.size() == GLYPH_STORES) {
            const uint32_t at = window * WINDOW_BYTES + glyph.front()->port;
            line("glyph",
                 {glyph.front()->clock, glyph.back()->clock, at % SCREEN_WIDTH, at / SCREEN_WIDTH});
            glyph_starts.push_back(glyph.front()->clock);
            glyph_ends.push_back(glyph.back()->clock);
        }
        glyph.clear();
    };
    for (const TraceEntry& e : trace) {
        if (e.in_interrupt) {
            continue;
        }
        if (e.event != Event::VideoStore) {
            end_glyph();
        }
        if (e.event == Event::PortOut8 && e.port == PIT_CONTROL_PORT && !started) {
            started = true;
            line("start", {e.clock});
        } else if (e.event == Event::Interrupt && e.port == 0x10 && e.value == 0x4F02) {
            graphics = true;
            line("mode_set", {e.clock});
        } else if (e.event == Event::Interrupt && e.port == 0x21 && (e.value >> 8) == 0x4C) {
            line("exit", {e.clock, exit_ticks});
        } else if (!graphics) {
            continue;
        } else if (e.event == Event::VideoWindow) {
            window = e.value;
        } else if (e.event == Event::VideoStore) {
            if (decode.size() < SCREEN_PIXELS) {
                decode_first = decode.empty() ? e.clock : decode_first;
                if (decode.empty()) {
                    line("decode", {e.clock});
                }
                decode.push_back(static_cast<uint32_t>(e.clock - decode_first));
            } else {
                glyph.push_back(&e);
            }
        } else if (e.event == Event::PortOut8 && e.port == PIT_CONTROL_PORT && !timer_set) {
            divisor_bytes = 0;
        } else if (e.event == Event::PortOut8 && e.port == 0x40 && divisor_bytes >= 0 &&
                   ++divisor_bytes == 2) {
            timer_set = true;
            divisor_bytes = -1;
            line("timer_set", {e.clock});
        } else if (e.event == Event::PortOut8 && e.port == 0x3C7) {
            line("dac_read", {e.clock});
        } else if (e.event == Event::PortOut8 && e.port == 0x3C8 && e.value == 0) {
            upload_first = e.clock;
            upload_bytes = 0;
        } else if (e.event == Event::PortOut8 && e.port == 0x3C9 && upload_bytes >= 0) {
            upload_last = e.clock;
            if (++upload_bytes == 768) {
                line("upload", {upload_first, upload_last});
                upload_bytes = -1;
            }
        }
    }
    return text;
}

double seconds(uint64_t clock)
{
    return static_cast<double>(clock) / MASTER_CLOCK_HZ;
}

bool write_ppm(const host::Frame& frame, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(frame.rgb.data()),
              static_cast<std::streamsize>(frame.rgb.size()));
    return bool(out);
}

bool write_file(const std::string& path, const void* data, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    return bool(out);
}

// The program: as SETTICKS.EXE and then INTRO.EXE run in DOSBox.
void begin_and_show()
{
    align_show_start();
    host::set_bios_ticks(SHOW_START_TICKS);
    intro_main();
}

// The show on a fresh machine; look is called once it is loaded, to set its watches.
void run_show(const std::function<void()>& look = [] {})
{
    host::Machine& m = intro_host::load_show();
    m.opl2.make_samples = false;
    look();
    host::run_program(begin_and_show);
}

int usage()
{
    std::fprintf(stderr, "usage: show_capture DIR [--screens-at FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        return usage();
    }
    const std::string dir = argv[1];
    std::vector<uint64_t> screen_clocks;
    bool screens = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--screens-at" && i + 1 < argc) {
            std::ifstream list(argv[++i]);
            if (!list) {
                std::fprintf(stderr, "show_capture: cannot read %s\n", argv[i]);
                return 1;
            }
            screens = true;
            for (uint64_t clock; list >> clock;) {
                screen_clocks.push_back(clock);
            }
        } else {
            return usage();
        }
    }

    // First the show as it is, then again with a look at the screen after each glyph and at
    // the moments asked for.
    run_show();
    host::Machine& m = host::machine();
    std::vector<uint32_t> decode;
    std::vector<uint64_t> glyph_starts, glyph_ends;
    uint64_t decode_first = 0;
    const std::string events =
        events_of(m.trace, decode, decode_first, glyph_starts, glyph_ends, host::bios_ticks());
    if (glyph_ends.size() < 3) {
        std::fprintf(stderr, "show_capture: the show typed %zu glyphs\n", glyph_ends.size());
        return 1;
    }
    const std::vector<Opl2Write> chip_log = m.opl2.log;

    // The first pass's hold: from its last glyph to the next pass's first.
    const size_t per_pass = glyph_ends.size() / 3;
    const uint64_t hold_from = glyph_ends[per_pass - 1], hold_to = glyph_starts[per_pass];
    std::vector<uint8_t> picture, boxes, shots;
    host::Frame pass_hold;
    run_show([&] {
        host::watch_at((hold_from + hold_to) / 2, [&pass_hold](const host::Machine& seen) {
            pass_hold = host::render_frame(seen);
        });
        host::machine().trace_enabled = false;
        host::watch_at(decode_first + decode.back() + 1, [&picture](const host::Machine& seen) {
            picture.assign(seen.vga.video_memory.begin(),
                           seen.vga.video_memory.begin() + SCREEN_PIXELS);
        });
        for (uint64_t clock : glyph_ends) {
            host::watch_at(clock + 1, [&boxes](const host::Machine& seen) {
                for (uint32_t row = 0; row < BOX_HEIGHT; ++row) {
                    const auto from =
                        seen.vga.video_memory.begin() + (BOX_TOP + row) * SCREEN_WIDTH + BOX_LEFT;
                    boxes.insert(boxes.end(), from, from + BOX_WIDTH);
                }
            });
        }
        for (uint64_t clock : screen_clocks) {
            host::watch_at(clock, [&shots](const host::Machine& seen) {
                shots.insert(shots.end(), seen.vga.video_memory.begin(),
                             seen.vga.video_memory.begin() + SCREEN_PIXELS);
                shots.insert(shots.end(), std::begin(seen.vga.dac), std::end(seen.vga.dac));
            });
        }
    });

    std::string error;
    const bool written =
        host::write_chip_log(dir + "/chip.log", chip_log, error) &&
        write_file(dir + "/events.txt", events.data(), events.size()) &&
        decode.size() == SCREEN_PIXELS &&
        write_file(dir + "/decode.bin", decode.data(), decode.size() * sizeof decode[0]) &&
        picture.size() == SCREEN_PIXELS &&
        write_file(dir + "/picture.bin", picture.data(), picture.size()) &&
        boxes.size() == glyph_ends.size() * BOX_WIDTH * BOX_HEIGHT &&
        write_file(dir + "/boxes.bin", boxes.data(), boxes.size()) &&
        (!screens || (shots.size() == screen_clocks.size() * (SCREEN_PIXELS + 768) &&
                      write_file(dir + "/screens.bin", shots.data(), shots.size()))) &&
        !pass_hold.rgb.empty() && write_ppm(pass_hold, dir + "/pass_hold.ppm") &&
        bool(std::ofstream(dir + "/pass_hold.txt")
             << seconds(hold_from) << " " << seconds(hold_to) << "\n");
    if (!written) {
        std::fprintf(stderr, "show_capture: cannot write the files in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
