// glyphsheet OUTPUT [FONT.ttf]: renders the glyph sheet block.
#include "platform/host/program/command_line.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/output_file.h"
#include "tools/glyphsheet/glyph_sheet.h"

namespace {

// A TrueType or OpenType face; the largest CJK faces are some 30 MiB.
constexpr program::InputKind FACE = {"a font face", 64 << 20};

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Renders the glyph sheet block (19,580 bytes) from a TrueType face.",
                 "glyphsheet"};
    std::string output, face = SHEET_FONT_PATH;
    app.add_option("OUTPUT", output, "the block to write")->required();
    app.add_option("FONT", face, std::string("the face (default ") + SHEET_FONT_PATH + ")");
    return program::run(app, argc, argv, [&] {
        std::string error;
        if (!program::check_input(face, FACE, error)) {
            return program::fail(error);
        }
        const std::vector<uint8_t> sheet = build_glyph_sheet(face);
        if (!program::write_output(output, sheet, error)) {
            return program::fail(error);
        }
        return 0;
    });
}
