// host_costs FILE: the flows of COSTS.EXE (tests/e2e/dos/cost_flows.h) on the virtual
// PC, and its DAC after each mode set, written to FILE in COSTS.TXT's form:
//   NAME CALLS PIT_CLOCKS    (master clocks / 12)
//   dac_at_start HEX...      and dac_after_mode_101, dac_after_mode_3
#include <cstdio>
#include <fstream>
#include <string>

#include "assets/assets.h"
#include "display/palette_fader.h"
#include "platform/host/machine.h"
#include "tests/e2e/dos/cost_flows.h"

namespace {

std::string dac_line(const char* name)
{
    std::string line = name;
    char hex[4];
    for (uint8_t c : host::machine().vga.dac) {
        std::snprintf(hex, sizeof hex, " %02X", c);
        line += hex;
    }
    return line + "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: host_costs FILE\n");
        return 2;
    }
    host::reset_machine();
    host::load_far_block(PictureStream, PICTURE_STREAM_SIZE);  // as DOS loads COSTS.EXE
    host::Machine& m = host::machine();
    m.trace_enabled = false;
    m.opl2.make_samples = false;
    std::string report = dac_line("dac_at_start");
    for (uint8_t f = 0; f < COST_FLOW_COUNT; ++f) {
        const CostFlow& flow = COST_FLOWS[f];
        const uint64_t start = m.clock;
        for (uint16_t i = 0; i < flow.calls; ++i) {
            flow.run();
        }
        report += std::string(flow.name) + " " + std::to_string(flow.calls) + " " +
                  std::to_string((m.clock - start) / PIT_CLOCK_DIVIDER) + "\n";
        if (flow.dac_line != nullptr) {
            report += dac_line(flow.dac_line);
        }
    }
    set_text_mode(3);
    report += dac_line("dac_after_mode_3");
    std::ofstream out(argv[1], std::ios::binary);
    out << report;
    if (!out) {
        std::fprintf(stderr, "host_costs: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
