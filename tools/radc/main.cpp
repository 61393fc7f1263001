// radc: compiles a score to a RAD 1.0 module and prints the module's figures.
//   radc SCORE -o MODULE     compile; prints the figures of what it wrote
//   radc --figures MODULE    print the figures of a module
#include <cstdio>
#include <string>
#include <vector>

#include "music/host/module_figures.h"
#include "music/host/module_file.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/message_text.h"
#include "platform/host/program/output_file.h"
#include "tools/radc/rad_write.h"
#include "tools/radc/score.h"

namespace {

// A score of 32 full patterns is some 300 KB of text.
constexpr program::InputKind SCORE_FILE = {"a score", 4 << 20};

// Nothing is printed until the whole module has been measured, so one that cannot be read gives
// its name and the reason, never half a report.
int print_figures(const std::string& name, const std::vector<uint8_t>& module)
{
    music_host::ModuleFigures figures;
    if (const auto error = music_host::read_figures(module, figures)) {
        return program::fail(program::printable(name) + ": " + music_host::describe(*error));
    }
    std::fputs(music_host::describe(figures).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Compiles a score to a RAD 1.0 module and prints the module's figures.", "radc"};
    std::string score_path, module_path, figures_path;
    CLI::Option* score = app.add_option("SCORE", score_path, "the score to compile");
    CLI::Option* output =
        app.add_option("-o", module_path, "the module to write")->type_name("MODULE");
    CLI::Option* figures = app.add_option("--figures", figures_path,
                                          "print the figures of a module, compiling nothing")
                               ->type_name("MODULE");
    // The two need each other, so past this point a score path also means a module path.
    score->needs(output);
    output->needs(score);
    // Because --figures cannot be mixed with compiling, testing figures_path alone is enough to
    // pick the job.
    figures->excludes(score)->excludes(output);
    // The paths are still empty here; capture by reference lets the body see what parsing puts in
    // them.
    return program::run(app, argc, argv, [&] {
        std::string error;
        if (!figures_path.empty()) {
            std::vector<uint8_t> module;
            if (!program::read_input(figures_path, music_host::RAD_MODULE_FILE, module, error)) {
                return program::fail(error);
            }
            return print_figures(figures_path, module);
        }
        // No option is required by itself, so an empty command line satisfies the rules above and
        // has to be caught here.
        if (score_path.empty()) {
            return program::usage_error("give SCORE -o MODULE, or --figures MODULE");
        }
        std::string text;
        if (!program::read_text(score_path, SCORE_FILE, text, error)) {
            return program::fail(error);
        }
        // The module is complete in memory before the output is touched, so a score that fails to
        // compile leaves no new file.
        const std::vector<uint8_t> module = radc::write_rad(radc::parse_score(text, score_path));
        if (!program::write_output(module_path, module, error)) {
            return program::fail(error);
        }
        // These figures come from the bytes in memory, not from reading the file back. If they are
        // refused, the file has already been written.
        return print_figures(module_path, module);
    });
}
