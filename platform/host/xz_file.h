// Whole files that may be xz-compressed: the OPL2 reference streams and the chip logs the tests
// keep compressed. A name ending in ".xz" is decompressed (liblzma); any other is read as is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/program/input_file.h"

namespace host {

// The file's bytes, decompressed when its name ends in ".xz". The file is read as
// program::read_input reads it, and what it decompresses to may be no larger than kind allows
// either. False with a one-line reason in error when it cannot be read, is too large or is not
// a whole xz stream.
bool read_maybe_xz(const std::string& path, const program::InputKind& kind,
                   std::vector<uint8_t>& bytes, std::string& error);

}  // namespace host
