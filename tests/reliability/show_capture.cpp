// show_capture DIR: the show on the host machine, as the DOSBox checks compare it with
// INTRO.EXE's run. Writes into DIR:
//   chip.log         every chip write of the show, "CLOCK REGISTER VALUE" in hexadecimal
//   pass_hold.ppm    the frame in the middle of the hold after the first pass, when its last
//                    page stands fully typed (binary PPM, 8 bits a component)
//   pass_hold.txt    "FROM TO": that hold in seconds of show time
#include <cstdio>
#include <fstream>
#include <string>

#include "intro/host/show_run.h"
#include "platform/host/chip_log.h"
#include "tests/reliability/show_run.h"

namespace {

bool write_ppm(const host::Frame& frame, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(frame.rgb.data()),
              static_cast<std::streamsize>(frame.rgb.size()));
    return bool(out);
}

double seconds(uint64_t clock)
{
    return static_cast<double>(clock) / MASTER_CLOCK_HZ;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: show_capture DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const show::Run run = show::run_show({});
    {
        std::ofstream log(dir + "/chip.log");
        for (const Opl2Write& w : run.chip_log) {
            log << host::chip_log_line(w) << '\n';
        }
    }

    // The first stretch between two looks at the keyboard that is longer than a page hold.
    const std::vector<show::KeyboardRead>& reads = run.keyboard_reads;
    size_t i = 0;
    while (i + 1 < reads.size() && reads[i + 1].clock - reads[i].clock < 30 * show::TICK_CLOCKS) {
        ++i;
    }
    if (i + 1 >= reads.size()) {
        std::fprintf(stderr, "show_capture: no hold after a pass\n");
        return 1;
    }
    const uint64_t from = reads[i].clock, to = reads[i + 1].clock;
    std::ofstream(dir + "/pass_hold.txt") << seconds(from) << " " << seconds(to) << "\n";

    host::Machine& m = intro_host::load_show();
    m.trace_enabled = false;
    m.opl2.make_samples = false;
    host::Frame frame;
    m.frame_observer = [&](const host::Machine& machine) {
        if (frame.rgb.empty() && machine.clock >= (from + to) / 2) {
            frame = host::render_frame(machine);
        }
    };
    intro_host::run_show();
    if (frame.rgb.empty() || !write_ppm(frame, dir + "/pass_hold.ppm")) {
        std::fprintf(stderr, "show_capture: no frame written\n");
        return 1;
    }
    return 0;
}
