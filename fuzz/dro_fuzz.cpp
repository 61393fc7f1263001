// Any file as the dro tool reads it: as a DOSBox raw OPL capture, and as a chip log text,
// each then put through the comparison of the two.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/chip_log.h"
#include "tools/dro/dro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    dro::Capture dosbox;
    std::string error;
    dro::read_dro(file, dosbox, error);
    std::vector<Opl2Write> log;
    std::istringstream text(std::string(file.begin(), file.end()));
    if (host::read_chip_log(text, log, error)) {
        dro::compare(dosbox, dro::capture_chip_log(log), 3);
    }
    return 0;
}
