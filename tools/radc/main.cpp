// radc: compiles a score to a RAD 1.0 module and prints the module's figures.
//   radc SCORE -o MODULE     compile; prints the figures of what it wrote
//   radc --figures MODULE    print the figures of a module
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "music/host/module_figures.h"
#include "tools/radc/rad_write.h"
#include "tools/radc/score.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int usage()
{
    std::cerr << "usage: radc SCORE -o MODULE\n       radc --figures MODULE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        std::vector<uint8_t> module;
        if (args.size() == 2 && args[0] == "--figures") {
            module = read_file(args[1]);
        } else if (args.size() == 3 && args[1] == "-o") {
            std::vector<uint8_t> text = read_file(args[0]);
            module =
                radc::write_rad(radc::parse_score(std::string(text.begin(), text.end()), args[0]));
            std::ofstream out(args[2], std::ios::binary);
            out.write(reinterpret_cast<const char*>(module.data()),
                      static_cast<std::streamsize>(module.size()));
            if (!out.flush()) {
                throw std::runtime_error("cannot write " + args[2]);
            }
        } else {
            return usage();
        }
        music_host::ModuleFigures figures;
        if (const auto error = music_host::read_figures(module, figures)) {
            std::cerr << "radc: " << music_host::describe(*error) << "\n";
            return 1;
        }
        std::cout << music_host::describe(figures);
    } catch (const std::exception& e) {
        std::cerr << "radc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
