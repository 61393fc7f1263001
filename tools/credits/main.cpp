// credits OUTPUT SOURCE [FONT.bin]: builds the credits message block from its plain text;
// with a font, also checks that the font draws every character of it.
#include "platform/host/program/command_line.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/output_file.h"
#include "tools/credits/credits.h"

namespace {

constexpr program::InputKind FONT_TABLE = {"a font table", sizeof(Font)};

}  // namespace

// The output is written only after build_credits has returned, so a rejected text writes nothing.
// Its exception is not caught here and leaves the lambda for program::run.
int main(int argc, char** argv)
{
    CLI::App app{"Builds the credits message block from its plain text.", "credits"};
    std::string output, source, font_path;
    app.add_option("OUTPUT", output, "the block to write")->required();
    app.add_option("SOURCE", source, "the lines as printed from row 10, column 20")->required();
    app.add_option("FONT", font_path, "a 4,096-byte font that must draw every character");
    return program::run(app, argc, argv, [&] {
        std::string text, error;
        std::vector<uint8_t> font_bytes;
        Font font{};
        if (!program::read_text(source, CREDITS_SOURCE, text, error) ||
            (!font_path.empty() &&
             !program::read_input(font_path, FONT_TABLE, font_bytes, error))) {
            return program::fail(error);
        }
        // The copy below relies on this: a longer file would overrun font, a shorter one would
        // leave its last glyphs blank.
        if (!font_path.empty() && font_bytes.size() != font.size()) {
            return program::fail(font_path + ": not a 4,096-byte font");
        }
        // Without a font path this copies nothing and font stays all zero, which would fail every
        // visible character; build_credits therefore gets a null pointer then, which skips the
        // glyph check.
        std::copy(font_bytes.begin(), font_bytes.end(), font.begin());
        const std::vector<uint8_t> message =
            build_credits(source, text, font_path.empty() ? nullptr : &font);
        if (!program::write_output(output, message, error)) {
            return program::fail(error);
        }
        return 0;
    });
}
