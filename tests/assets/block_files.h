// The committed blocks and their sources, read from the source tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string source_path(const std::string& relative);
std::vector<uint8_t> read_block(const std::string& name);  // a file in assets/blocks
std::string read_text(const std::string& relative);
