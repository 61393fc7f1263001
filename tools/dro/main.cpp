// dro: DOSBox's raw OPL captures next to our chip logs.
//
//   dro FILE.dro                       the capture: snapshot, then "time_ms register value"
//                                      (times to three decimals, whole for a DRO file)
//   dro --chip-log LOG                 what DOSBox would have captured of our log, same form
//   dro --compare FILE.dro LOG [--tolerance-ms N] [--prefix]
//                                      the first difference; exit 1 if there is one. Times
//                                      may differ by the capture's resolution (1 ms) and N ms
//                                      more (default 1); --prefix compares only the writes
//                                      both hold
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/host/chip_log.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/message_text.h"
#include "tools/dro/dro.h"

namespace {

// DOSBox writes two bytes a chip write: an hour of this tune is some 2 MB.
constexpr program::InputKind DRO_FILE = {"a DRO capture", 64 << 20};

bool load_dro(const std::string& path, dro::Capture& capture)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!program::read_input(path, DRO_FILE, bytes, error)) {
        program::fail(error);
        return false;
    }
    if (!dro::read_dro(bytes, capture, error)) {
        program::fail(program::printable(path) + ": " + error);
        return false;
    }
    return true;
}

bool load_chip_log(const std::string& path, dro::Capture& capture)
{
    std::vector<Opl2Write> log;
    std::string error;
    if (!host::read_chip_log_file(path, log, error)) {
        program::fail(error);
        return false;
    }
    capture = dro::capture_chip_log(log);
    return true;
}

void print(const dro::Capture& capture)
{
    std::printf("# snapshot: register value\n");
    for (const auto& [reg, value] : capture.snapshot) {
        std::printf("%02X %02X\n", reg, value);
    }
    std::printf("# writes: time_ms register value\n");
    for (const dro::Write& w : capture.writes) {
        std::printf("%s %02X %02X\n", dro::milliseconds(w.time_us).c_str(), w.reg, w.value);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"DOSBox's raw OPL captures (DRO 2.0) next to our chip logs.", "dro"};
    std::string dro_path, chip_log_path;
    std::vector<std::string> compared;
    uint32_t tolerance_ms = 1;
    bool prefix = false;
    CLI::Option* file = app.add_option("FILE.dro", dro_path,
                                       "the capture: snapshot, then \"time_ms register value\"");
    CLI::Option* chip_log = app.add_option(
        "--chip-log", chip_log_path, "what DOSBox would have captured of our chip log, same form");
    chip_log->type_name("LOG");
    CLI::Option* compare =
        app.add_option("--compare", compared,
                       "the first difference of a capture and a chip log; exit 1 if there is one")
            ->expected(2)
            ->type_name("FILE.dro LOG");
    app.add_option("--tolerance-ms", tolerance_ms,
                   "with --compare: times may differ by N ms (0 to 60000; default 1)")
        ->type_name("N")
        ->check(program::whole_in(0, 60000))
        ->needs(compare);
    app.add_flag("--prefix", prefix, "with --compare: only the writes both hold")->needs(compare);
    file->excludes(chip_log)->excludes(compare);
    chip_log->excludes(compare);
    return program::run(app, argc, argv, [&] {
        dro::Capture capture;
        if (!dro_path.empty() || !chip_log_path.empty()) {
            const bool loaded = dro_path.empty() ? load_chip_log(chip_log_path, capture)
                                                 : load_dro(dro_path, capture);
            if (!loaded) {
                return program::EXIT_FAILED;
            }
            print(capture);
            return 0;
        }
        if (compared.empty()) {
            return program::usage_error("give FILE.dro, --chip-log LOG or --compare FILE.dro LOG");
        }
        dro::Capture ours;
        if (!load_dro(compared[0], capture) || !load_chip_log(compared[1], ours)) {
            return program::EXIT_FAILED;
        }
        const std::string difference = dro::compare(capture, ours, tolerance_ms, prefix);
        if (!difference.empty()) {
            std::printf("differ: %s\n", difference.c_str());
            return program::EXIT_FAILED;
        }
        std::printf("same: %zu snapshot registers, %zu of %zu and %zu writes\n",
                    capture.snapshot.size(), std::min(capture.writes.size(), ours.writes.size()),
                    capture.writes.size(), ours.writes.size());
        return 0;
    });
}
