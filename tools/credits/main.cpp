// credits OUTPUT SOURCE [FONT.bin]: builds the credits message block from its plain text;
// with a font, also checks that the font draws every character of it.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/credits/credits.h"

namespace {

std::string read_file(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(std::string(path) + ": cannot read");
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: credits OUTPUT.bin SOURCE.txt [FONT.bin]\n");
        return 2;
    }
    try {
        Font font{};
        if (argc == 4) {
            const std::string bytes = read_file(argv[3]);
            if (bytes.size() != font.size()) {
                throw std::runtime_error(std::string(argv[3]) + ": not a 4,096-byte font");
            }
            std::copy(bytes.begin(), bytes.end(), font.begin());
        }
        const std::vector<uint8_t> message =
            build_credits(argv[2], read_file(argv[2]), argc == 4 ? &font : nullptr);
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(message.data()), long(message.size()));
        if (!out) {
            throw std::runtime_error(std::string(argv[1]) + ": cannot write");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "credits: %s\n", e.what());
        return 1;
    }
    return 0;
}
