// One way every host program runs: its command line read by CLI11, each fault told in one line
// on stderr, its standard output checked at the end.
//
//   int main(int argc, char** argv)
//   {
//       CLI::App app{"Prints the figures of a RAD 1.0 module.", "radinfo"};
//       std::string path;
//       app.add_option("FILE", path, "the module")->required();
//       return program::run(app, argc, argv, [&] {
//           ...
//           if (!program::read_input(path, RAD_MODULE, bytes, error)) {
//               return program::fail(error);
//           }
//           ...
//           return 0;
//       });
//   }
//
// Exit codes: 0 done; 1 a file could not be read or written, or is not what it should be; 2 a
// bad command line (an unknown option, a missing or extra argument, a value out of range).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace program {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Adds --version to app, parses the command line and runs body. --help and --version print on
// stdout and exit 0; a usage error prints one line on stderr, "NAME: what (NAME --help lists
// the options)", and exits 2. Body's exit code is returned, or 1 when standard output could
// not be written (a full disk, a closed pipe's end): the last write is checked when body
// returns. An exception that escapes body is told in one line and exits 1. SIGXFSZ is
// ignored, so that a write over the file-size limit fails as a write and is reported instead
// of killing the program.
int run(CLI::App& app, int argc, char** argv, const std::function<int()>& body);

// The name of the program being run ("radinfo"), for messages.
const std::string& name();

// Prints "NAME: message" on stderr and returns EXIT_FAILED.
int fail(const std::string& message);

// For a fault of the command line that only the program sees (two options that need each
// other): prints "NAME: message" and the pointer to --help in one line, and returns EXIT_USAGE.
int usage_error(const std::string& message);

// Validators for numbers on the command line: the whole text must be a number of the kind,
// finite, and within [least, most]; "abc", "1e9", "nan", "-1" get a message saying which.
// The help shows no range: the option's own text says it.
CLI::Validator real_in(double least, double most);
CLI::Validator whole_in(long long least, long long most);

}  // namespace program
