/*
 * Resolves paths under INTRO_SOURCE_DIR and loads whole files from there for the tests. Binary
 * mode keeps line ends as stored, and a file that cannot be opened gives an empty result.
 */
#include "tests/assets/block_files.h"

#include <fstream>
#include <iterator>
#include <sstream>

std::string source_path(const std::string& relative)
{
    return std::string(INTRO_SOURCE_DIR) + "/" + relative;
}

std::vector<uint8_t> read_block(const std::string& name)
{
    std::ifstream in(source_path("assets/blocks/" + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::string& relative)
{
    std::ifstream in(source_path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
