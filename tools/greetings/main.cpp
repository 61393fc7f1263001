// greetings OUTPUT SOURCE: builds the greetings text block from its plain lines.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "tools/greetings/greetings.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: greetings OUTPUT.bin SOURCE.txt\n");
        return 2;
    }
    try {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            throw std::runtime_error(std::string(argv[2]) + ": cannot read");
        }
        std::ostringstream text;
        text << in.rdbuf();
        const std::vector<uint8_t> bytes = build_greetings(argv[2], text.str());
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!out) {
            throw std::runtime_error(std::string(argv[1]) + ": cannot write");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "greetings: %s\n", e.what());
        return 1;
    }
    return 0;
}
