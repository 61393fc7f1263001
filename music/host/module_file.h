// A module file for a program that plays it: read whole (a file larger than a module can be
// is refused unread) and checked by the figures' reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/rad_format.h"
#include "platform/host/program/input_file.h"

namespace music_host {

constexpr program::InputKind RAD_MODULE_FILE = {"a RAD 1.0 module", RAD_MAX_BYTES};

struct ModuleFile {
    std::vector<uint8_t> bytes;
    // 0: the player takes it; 1: the file cannot be read (program::read_input's refusals), or
    // the player refuses it (not RAD 1.0, or its sections run past the end).
    int refusal = 0;
    // Why it is refused, or, when it is taken, the first limit of the format it breaks (the
    // player's guards correct it as it plays); empty for a module within the format.
    std::string message;
};

ModuleFile read_module_file(const std::string& path);

}  // namespace music_host
