// Any file as radinfo reads it: as a module (the figures, the pass count on the host
// machine, the description printed) and as a chip log text. Both readers are handed the
// bytes in a buffer of exactly their size; they must end and read nothing outside it.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "music/host/module_figures.h"
#include "platform/host/chip_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) {
        return -1;
    }
    const std::vector<uint8_t> file(data, data + size);
    music_host::ModuleFigures figures;
    if (const auto error = music_host::read_figures(file, figures)) {
        music_host::describe(*error);
    } else {
        music_host::describe(figures);
    }
    std::istringstream text(std::string(file.begin(), file.end()));
    std::vector<Opl2Write> log;
    std::string error;
    host::read_chip_log(text, log, error);
    for (const Opl2Write& write : log) {
        host::chip_log_line(write);
    }
    return 0;
}
