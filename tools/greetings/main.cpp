// greetings OUTPUT SOURCE: builds the greetings text block from its plain lines.
#include "platform/host/program/command_line.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/output_file.h"
#include "tools/greetings/greetings.h"

int main(int argc, char** argv)
{
    CLI::App app{"Builds the greetings text block from its plain lines.", "greetings"};
    std::string output, source;
    // The order of these two calls is the order of the words on the command line: output first,
    // then source.
    app.add_option("OUTPUT", output, "the block to write")->required();
    app.add_option("SOURCE", source, "pages of 2 lines, each '|' + 22 characters + '|'")
        ->required();
    return program::run(app, argc, argv, [&] {
        std::string text, error;
        if (!program::read_text(source, GREETINGS_SOURCE, text, error)) {
            return program::fail(error);
        }
        // The path is passed along as the name shown in faults. A malformed line throws here, so
        // write_output only ever gets a complete block.
        const std::vector<uint8_t> bytes = build_greetings(source, text);
        if (!program::write_output(output, bytes, error)) {
            return program::fail(error);
        }
        return 0;
    });
}
