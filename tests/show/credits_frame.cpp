// credits_frame DIR: the show on the host machine until the credits have been held for a
// while, as the DOSBox check compares it with INTRO.EXE's screen. Writes into DIR:
//   credits_hold.ppm   the frame in the middle of the credits hold (binary PPM, 8 bits a
//                      component)
//   credits_hold.txt   "FROM TO": that hold in seconds of show time
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "platform/host/machine.h"

namespace {

// The text phase is paced by retraces at 70 Hz: the credits are held from about 5.5 s to 8 s.
constexpr double FRAME_AT_S = 6.75;

double seconds(uint64_t clock)
{
    return static_cast<double>(clock) / host::MASTER_CLOCK_HZ;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: credits_frame DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    host::reset_machine();
    host::Machine& m = host::machine();
    m.opl2.make_samples = false;
    host::Frame frame;
    m.frame_observer = [&frame](const host::Machine& machine) {
        if (frame.rgb.empty() && seconds(machine.clock) >= FRAME_AT_S) {
            frame = host::render_frame(machine);
        }
    };
    host::run_program(intro_main);

    // The hold: from the last upload of the fade-in (the 129th) to the next read of the DAC.
    std::vector<uint64_t> uploads, dac_reads;
    for (const host::TraceEntry& e : m.trace) {
        if (!e.in_interrupt && e.event == host::Event::PortOut8 && e.port == 0x3C8) {
            uploads.push_back(e.clock);
        } else if (!e.in_interrupt && e.event == host::Event::PortOut8 && e.port == 0x3C7) {
            dac_reads.push_back(e.clock);
        }
    }
    if (uploads.size() < 129 || dac_reads.size() < 2 || frame.rgb.empty()) {
        std::fprintf(stderr, "credits_frame: no credits hold found\n");
        return 1;
    }
    const double from = seconds(uploads[128]), to = seconds(dac_reads[1]);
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
