/*
 * Runs a program's body between the parse of its command line and a last check of standard output,
 * and turns how each of them ends into an exit code. run stores the app's name first, because the
 * messages of fail, usage_error and checked_stdout begin with it. The validators from real_in and
 * whole_in are called by CLI11 during the parse; the text they return comes back as a ParseError,
 * which run prints as a usage error.
 */
#include "platform/host/program/command_line.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>

#include "platform/host/program/message_text.h"

namespace program {
namespace {

// Holds until run replaces it, so a message printed before run begins with "program".
std::string program_name = "program";

// %g without a trailing ".000000": 600, 0.5, 192000.
std::string number_text(double value)
{
    // Ten digits with sign, point and an exponent such as e-308 take at most 17 characters, so the
    // text is not cut.
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string range_text(const std::string& least, const std::string& most)
{
    return least + " to " + most;
}

constexpr size_t HELP_WIDTH = 80;
constexpr size_t HELP_COLUMN = 26;

// The help text: "--option TYPE" without CLI11's markers, descriptions wrapped to the width.
class Help : public CLI::Formatter {
  public:
    Help() { column_width(HELP_COLUMN); }

    std::string make_option_opts(const CLI::Option* option) const override
    {
        // A flag has type size 0 and takes no value, and a positional is shown by its name alone,
        // so neither gets a type behind it.
        if (option->get_type_size() == 0 || option->get_positional()) {
            return "";
        }
        return " " + option->get_type_name();
    }

    std::string make_option_desc(const CLI::Option* option) const override
    {
        // The names take 26 of the 80 characters, which leaves 54 for the description.
        return wrapped(option->get_description(), HELP_WIDTH - HELP_COLUMN);
    }

    // In the usage line: the argument's name, in brackets when it may be left out.
    std::string make_option_usage(const CLI::Option* option) const override
    {
        const std::string name = make_option_name(option, true);
        return option->get_required() ? name : "[" + name + "]";
    }

    // The footer and the description: each line a paragraph, wrapped to the width.
    std::string make_footer(const CLI::App* app) const override
    {
        return app->get_footer().empty() ? "" : "\n" + paragraphs(app->get_footer()) + "\n";
    }

    std::string make_description(const CLI::App* app) const override
    {
        return app->get_description().empty() ? "" : paragraphs(app->get_description()) + "\n";
    }

  private:
    static std::string paragraphs(const std::string& text)
    {
        std::string out;
        std::istringstream lines(text);
        // An empty line comes out of wrapped empty and still gets its line end, so blank lines
        // between paragraphs survive.
        for (std::string line; std::getline(lines, line);) {
            out += wrapped(line, HELP_WIDTH) + "\n";
        }
        return out;
    }

    // Fills each line with as many words as fit. With width 10, "one two three" breaks after
    // "two", because 7 + 1 + 5 is 13. Runs of blanks shrink to one space, and a word longer than
    // the width is not split but stands on a line of its own.
    static std::string wrapped(const std::string& text, size_t width)
    {
        std::string out;
        size_t line = 0;
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            if (line > 0 && line + 1 + word.size() > width) {
                out += '\n';
                line = 0;
            } else if (line > 0) {
                out += ' ';
                ++line;
            }
            out += word;
            line += word.size();
        }
        return out;
    }
};

// CLI11's messages begin as sentences ("The following argument..."); ours do not.
std::string sentence_case(std::string message)
{
    // The second letter must be small, so that a word in capitals at the start is kept: "The"
    // becomes "the", "FILE" stays. The casts are needed because the character functions are
    // undefined for negative char values.
    if (message.size() > 1 && std::isupper(static_cast<unsigned char>(message[0])) &&
        std::islower(static_cast<unsigned char>(message[1]))) {
        message[0] = char(std::tolower(static_cast<unsigned char>(message[0])));
    }
    return message;
}

// Standard output's buffered writes fail late: flush, then look at the error flag.
int checked_stdout(int code)
{
    // Cleared so that a nonzero errno further down comes from this flush and not from an earlier
    // call.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // The flush can succeed although an earlier write failed; the stream's error flag still
    // remembers that one.
    if (flushed && !std::ferror(stdout)) {
        return code;
    }
    // A write that failed before the last one was told only by the error flag: its reason is
    // gone with it.
    const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
    std::fprintf(stderr, "%s: cannot write standard output%s\n", program_name.c_str(),
                 reason.c_str());
    // A failure that the body already reported keeps its code: 0 becomes 1, but 2 stays 2.
    return code == 0 ? EXIT_FAILED : code;
}

}  // namespace

const std::string& name()
{
    return program_name;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), message.c_str());
    return EXIT_FAILED;
}

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", program_name.c_str(),
                 message.c_str(), program_name.c_str());
    return EXIT_USAGE;
}

int run(CLI::App& app, int argc, char** argv, const std::function<int()>& body)
{
    program_name = app.get_name();
    std::signal(SIGXFSZ, SIG_IGN);
    app.formatter(std::make_shared<Help>());
    app.set_help_flag("-h,--help", "this text");
    app.set_version_flag("--version", program_name + " " + INTRO_VERSION + " (Halvoma intro)",
                         "the program's version");
    // CLI11 reports requests for help and version as exceptions derived from ParseError, so their
    // handlers must stand before the one for ParseError, or they would end as usage errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return checked_stdout(0);
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return checked_stdout(0);
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return checked_stdout(0);
    } catch (const CLI::ParseError& e) {
        // An unknown option leaves a required argument unfilled, and CLI11 names that first.
        const std::vector<std::string> unknown = app.remaining();
        if (!unknown.empty() && dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
            return usage_error("unknown option or argument " + printable(unknown.front()));
        }
        return usage_error(sentence_case(e.what()));
    }
    int code;
    // bad_alloc is itself a std::exception and needs the earlier handler to get its own wording.
    try {
        code = body();
    } catch (const std::bad_alloc&) {
        code = fail("out of memory");
    } catch (const std::exception& e) {
        code = fail(e.what());
    }
    // Reached after a failed body too, so what it printed before failing is still flushed.
    return checked_stdout(code);
}

// Both bounds belong to the range. The lambda keeps copies of them and of the range text, since it
// runs long after this function has returned; an empty string from it tells CLI11 that the value
// is accepted.
CLI::Validator real_in(double least, double most)
{
    const std::string range = range_text(number_text(least), number_text(most));
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            const double value = std::strtod(text.c_str(), &end);
            // The number must reach the end of the text, so "12x" fails. strtod also reads "inf"
            // and "nan", which isfinite turns away.
            if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) ||
                errno == ERANGE) {
                return "'" + printable(text) + "' is not a number";
            }
            if (value < least || value > most) {
                return printable(text) + " is outside " + range;
            }
            return "";
        },
        "");
}

CLI::Validator whole_in(long long least, long long most)
{
    const std::string range = range_text(std::to_string(least), std::to_string(most));
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            // Base 10 is fixed: "010" is ten, and "0x10" stops at the x and is refused.
            const long long value = std::strtoll(text.c_str(), &end, 10);
            if (text.empty() || end != text.c_str() + text.size()) {
                return "'" + printable(text) + "' is not a whole number";
            }
            // strtoll gives the nearest long long for a number that does not fit, and that value
            // could lie within the bounds; only errno shows the overflow. Such a text is still a
            // whole number, so it is told as outside the range.
            if (errno == ERANGE || value < least || value > most) {
                return printable(text) + " is outside " + range;
            }
            return "";
        },
        "");
}

}  // namespace program
