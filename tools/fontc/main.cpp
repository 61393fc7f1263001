// fontc [--bold] OUTPUT SOURCE...: builds an 8x16 font table from its text-art sources.
#include "platform/host/program/command_line.h"
#include "platform/host/program/output_file.h"
#include "tools/fontc/font_source.h"

int main(int argc, char** argv)
{
    CLI::App app{"Builds an 8x16 font table (4,096 bytes) from its text-art sources.", "fontc"};
    bool bold = false;
    std::string output;
    std::vector<std::string> sources;
    app.add_flag("--bold", bold, "widen every drawn glyph by a pixel, as a ROM face is");
    // Positionals fill in the order they are added: the first word is the output, and the vector
    // takes the rest.
    app.add_option("OUTPUT", output, "the font table to write")->required();
    app.add_option("SOURCE", sources, "the sources, in order")->required();
    return program::run(app, argc, argv, [&] {
        // A fault in a source throws here, before write_output is reached, so an existing table is
        // not replaced by a bad one.
        const Font font = build_font_from_files(sources, bold);
        std::string error;
        if (!program::write_output(output, font.data(), font.size(), error)) {
            return program::fail(error);
        }
        return 0;
    });
}
