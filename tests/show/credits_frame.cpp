// credits_frame DIR: the show on the host machine until the credits have been held for a
// while, as the DOSBox check compares it with INTRO.EXE's screen. Writes into DIR:
//   credits_hold.ppm   the frame in the middle of the credits hold (binary PPM, 8 bits a
//                      component)
//   credits_hold.txt   "FROM TO": that hold in seconds of show time
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "intro/host/show_run.h"
#include "platform/host/program_trace.h"

namespace {

// The text phase is paced by retraces at 70 Hz: the credits are held from about 5.5 s to 8 s.
constexpr double FRAME_AT_S = 6.75;

double seconds(uint64_t clock)
{
    return static_cast<double>(clock) / MASTER_CLOCK_HZ;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: credits_frame DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    host::Machine& m = intro_host::load_show();
    m.opl2.make_samples = false;
    host::Frame frame;
    m.frame_observer = [&frame](const host::Machine& machine) {
        if (frame.rgb.empty() && seconds(machine.clock) >= FRAME_AT_S) {
            frame = host::render_frame(machine);
        }
    };
    intro_host::run_show();

    // The hold: from the last upload of the fade-in (the 129th) to the next read of the DAC.
    const host::ProgramTrace t = host::read_program_trace(m.trace);
    if (t.uploads.size() < 129 || t.dac_reads.size() < 2 || frame.rgb.empty()) {
        std::fprintf(stderr, "credits_frame: no credits hold found\n");
        return 1;
    }
    const double from = seconds(t.uploads[128].clock), to = seconds(t.dac_reads[1]);
    if (FRAME_AT_S < from || FRAME_AT_S > to) {
        std::fprintf(stderr, "credits_frame: the hold is at %.2f-%.2f s\n", from, to);
        return 1;
    }
    std::ofstream(dir + "/credits_hold.txt") << from << " " << to << "\n";
    std::ofstream out(dir + "/credits_hold.ppm", std::ios::binary);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(frame.rgb.data()),
              static_cast<std::streamsize>(frame.rgb.size()));
    return out ? 0 : 1;
}
