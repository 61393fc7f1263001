#include "music/host/module_file.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "music/host/module_figures.h"
#include "music/rad_format.h"

namespace music_host {

ModuleFile read_module_file(const std::string& path)
{
    ModuleFile file;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        file.refusal = 2;
        file.message = path + ": cannot read: not a file";
        return file;
    }
    if (uint64_t(info.st_size) > RAD_MAX_BYTES) {
        file.refusal = 1;
        file.message = path + ": " +
                       describe(FormatError{"more than 65,536 bytes: 16-bit offsets "
                                            "cannot reach past",
                                            RAD_MAX_BYTES});
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    file.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (!in || in.bad()) {
        file.refusal = 2;
        file.message = path + ": cannot read";
        return file;
    }
    ModuleFigures figures;
    const auto error = read_figures(file.bytes, figures);
    if (!error) {
        return file;
    }
    const RadLayout layout = rad_read_layout({file.bytes.data(), uint32_t(file.bytes.size())});
    if (layout.error != RadError::none) {
        file.refusal = 1;
        file.message = path + ": " + describe(*error);
    } else {
        file.message = path +
                       ": outside the format, played as the player takes it: " + error->what +
                       " (at offset " + std::to_string(error->offset) + ")";
    }
    return file;
}

}  // namespace music_host
