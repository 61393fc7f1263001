/*
 * Loads a module for playing. The strict format check runs first; only if it reports an error does
 * the player's own layout check decide between refusing the module and taking it with a warning.
 */
#include "music/host/module_file.h"

#include "music/host/module_figures.h"
#include "music/rad_format.h"
#include "platform/host/program/message_text.h"

namespace music_host {

ModuleFile read_module_file(const std::string& path)
{
    ModuleFile file;
    if (!program::read_input(path, RAD_MODULE_FILE, file.bytes, file.message)) {
        file.refusal = 1;
        return file;
    }
    ModuleFigures figures;
    // Only the error is used; the figures are dropped when the function returns.
    const auto error = read_figures(file.bytes, figures);
    if (!error) {
        return file;
    }
    const RadLayout layout = rad_read_layout({file.bytes.data(), uint32_t(file.bytes.size())});
    if (layout.error != RadError::none) {
        file.refusal = 1;
        file.message = program::printable(path) + ": " + describe(*error);
    } else {
        file.message = program::printable(path) +
                       ": outside the format, played as the player takes it: " + error->what +
                       " (at offset " + std::to_string(error->offset) + ")";
    }
    return file;
}

}  // namespace music_host
