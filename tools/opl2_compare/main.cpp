// opl2_compare: our OPL2 core held against reference output of a chip log, sample for sample.
//
//   opl2_compare [--without QUIRK]... [--writes N] LOG REFERENCE
//   opl2_compare [--without QUIRK]... [--writes N] LOG ACC DAC
//   opl2_compare [--without QUIRK]... --index ROOT
//   opl2_compare --digests [--samples N] ACC DAC
//
// LOG is a chip log (text, or .xz). REFERENCE is a folder that holds NAME.acc.xz and
// NAME.dac.xz, NAME being the log's file name without ".log", in it or in its model/ folder;
// or the two files are named: ACC one int32 and DAC one int16 per sample, little-endian, xz or
// raw. The log is rendered for as many samples as the reference has; printed are the share of
// equal samples in both streams (the accumulator sum and the DAC value), the largest
// difference of each, and the first divergence with the writes just before it. --index
// compares every log of ROOT/index.tsv (ROOT/logs/NAME.log against ROOT/model/) as a table.
// --digests prints the block digests of two reference streams (the first N samples) in the
// format of reference_digests.h, for the tests to keep.
//
// Exit code 0 when every sample of both streams is equal, 1 when some differ, 2 for a bad
// command line or an input that cannot be read.
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/chip_log.h"
#include "platform/host/opl2/opl2_stream.h"
#include "platform/host/program/command_line.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/message_text.h"
#include "platform/host/xz_file.h"
#include "platform/pc_hardware.h"
#include "tools/opl2_compare/reference_digests.h"

namespace {

// As cmp and diff have it: 1 for a difference, 2 when there is nothing to compare.
constexpr int EXIT_TROUBLE = 2;

// One chip behaviour that --without can switch off: the name as typed and the bits it stands for
// in the mask handed to the renderer.
struct QuirkName {
    const char* name;
    uint32_t quirk;
};

// The validator, the help text of --without and the mask built in main all walk this table, so a
// new row reaches all three. Names are matched exactly.
constexpr QuirkName QUIRKS[] = {
    {"ones-complement", OPL2_QUIRK_ONES_COMPLEMENT},
    {"muted-left-out", OPL2_QUIRK_MUTED_LEFT_OUT},
    {"late-carriers", OPL2_QUIRK_LATE_CARRIERS_6_8},
    {"slot-write-timing", OPL2_QUIRK_SLOT_WRITE_TIMING},
    {"dac-truncation", OPL2_QUIRK_DAC_TRUNCATION},
    {"envelope-timer-carry", OPL2_QUIRK_ENVELOPE_TIMER_CARRY},
};

// The reference streams of a log: 4 bytes a sample, the show's 100 s some 20 MB.
constexpr program::InputKind REFERENCE_STREAM = {"a reference stream", 256 << 20};
constexpr program::InputKind INDEX_FILE = {"an index", 1 << 20};

// A path that stat cannot reach counts as no folder. Since stat follows links, a link to a folder
// counts as one.
bool is_directory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Gives the NAME under which the reference files are looked up. The endings are tried in this
// order because .xz is the outer one: logs/show.log.xz becomes show.log.xz, then show.log, then
// show. With .log first, show.log would be left.
std::string log_name(const std::string& path)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken
    // as the file name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    for (const char* end : {".xz", ".log"}) {
        const size_t n = std::strlen(end);
        // Strictly longer, so that a file called just ".log" keeps its name instead of ending up
        // with an empty one.
        if (name.size() > n && name.compare(name.size() - n, n, end) == 0) {
            name.resize(name.size() - n);
        }
    }
    return name;
}

// REFERENCE/NAME.acc.xz or REFERENCE/model/NAME.acc.xz, or the same without .xz.
bool find_reference(const std::string& folder, const std::string& name, std::string& acc,
                    std::string& dac)
{
    // The folder itself goes before its model/, and in each the .xz pair before the raw one. Both
    // files must exist with the same ending; a lone acc does not count. When nothing is found, acc
    // and dac are left holding the last names tried, so they are of use only after true.
    for (const std::string& dir : {folder, folder + "/model"}) {
        for (const char* end : {".xz", ""}) {
            acc = dir + "/" + name + ".acc" + end;
            dac = dir + "/" + name + ".dac" + end;
            if (exists(acc) && exists(dac)) {
                return true;
            }
        }
    }
    return false;
}

// Unpacks the file if need be and parses it into log. On false, error holds the message; a parse
// error gets the path put in front here.
bool read_log(const std::string& path, std::vector<Opl2Write>& log, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!host::read_maybe_xz(path, host::CHIP_LOG_FILE, bytes, error)) {
        return false;
    }
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    if (!host::read_chip_log(text, log, error)) {
        error = program::printable(path) + ": " + error;
        return false;
    }
    return true;
}

// T sets both the sample width and the sign: int32_t for the accumulator stream, int16_t for the
// DAC stream. The whole file is read first, and an odd remainder of bytes is refused rather than
// dropped. An empty stream passes, with no values.
template <typename T>
bool read_stream(const std::string& path, std::vector<T>& values, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!host::read_maybe_xz(path, REFERENCE_STREAM, bytes, error)) {
        return false;
    }
    if (bytes.size() % sizeof(T) != 0) {
        error = path + ": not a whole number of " + std::to_string(sizeof(T)) + "-byte samples";
        return false;
    }
    values.resize(bytes.size() / sizeof(T));
    for (size_t i = 0; i < values.size(); ++i) {
        // Built up byte by byte, so the result does not depend on the host's byte order. The sign
        // comes from the final cast: the bytes FE FF give 0xFFFE, which is -2 as int16_t.
        uint32_t v = 0;
        for (size_t b = 0; b < sizeof(T); ++b) {
            // The byte is widened to uint32_t before the shift; as a plain int, a high byte
            // shifted by 24 would run into the sign bit.
            v |= uint32_t{bytes[i * sizeof(T) + b]} << (8 * b);
        }
        values[i] = static_cast<T>(v);
    }
    return true;
}

// The defaults describe two equal streams: first stays SIZE_MAX and largest stays 0 unless some
// sample differs. largest_at means something only when largest is not 0.
struct StreamFigures {
    size_t equal = 0;
    size_t first = SIZE_MAX;  // first sample that differs
    int64_t largest = 0;      // largest absolute difference
    size_t largest_at = 0;
};

// Walks the length of theirs and indexes ours with it, so ours must be at least as long. run sees
// to that by rendering as many samples as the reference holds.
template <typename T>
StreamFigures compare(const std::vector<T>& ours, const std::vector<T>& theirs)
{
    StreamFigures f;
    for (size_t k = 0; k < theirs.size(); ++k) {
        // Taken in 64 bits, as the difference of two int32 values can need 33: 2147483647 - (-1)
        // does not fit in an int32.
        const int64_t d = int64_t{ours[k]} - int64_t{theirs[k]};
        if (d == 0) {
            ++f.equal;
            continue;
        }
        f.first = std::min(f.first, k);
        // A strict comparison, so of several samples with the same largest difference the earliest
        // is the one reported.
        if ((d < 0 ? -d : d) > f.largest) {
            f.largest = d < 0 ? -d : d;
            f.largest_at = k;
        }
    }
    return f;
}

// The share of equal samples, never rounded up to 100.
std::string percent(size_t equal, size_t n)
{
    char text[32];
    const double p = n == 0 ? 100.0 : 100.0 * static_cast<double>(equal) / static_cast<double>(n);
    // For 999999 equal of 1000000, p is 99.9999, which "%.3f" would print as 100.000; the cap
    // makes it 99.999. Only equal == n prints 100.000, and that includes a stream of no samples.
    std::snprintf(text, sizeof text, "%.3f", equal == n ? 100.0 : std::min(p, 99.999));
    return text;
}

// The time at which a sample begins, counted from master clock 0. Given a count of samples, it is
// their total length.
double seconds_of(size_t sample)
{
    return static_cast<double>(sample) * static_cast<double>(OPL2_SAMPLE_CLOCKS) / MASTER_CLOCK_HZ;
}

// ours is kept beside the figures so that compare_one can print the rendered values at the first
// divergence.
struct Comparison {
    size_t samples;
    StreamFigures sum;
    StreamFigures dac;
    Opl2Streams ours;
};

// The step shared by the single comparison and the index table: reads the three inputs, renders
// the log and compares both streams. log, acc and dac are handed back because compare_one prints
// from them. On false only error is to be used; c has not been filled.
bool run(const std::string& log_path, const std::string& acc_path, const std::string& dac_path,
         uint32_t quirks, std::vector<Opl2Write>& log, std::vector<int32_t>& acc,
         std::vector<int16_t>& dac, Comparison& c, std::string& error)
{
    if (!read_log(log_path, log, error) || !read_stream(acc_path, acc, error) ||
        !read_stream(dac_path, dac, error)) {
        return false;
    }
    // One render is held against both streams, and later one sample index is used in both, so
    // their lengths must agree.
    if (acc.size() != dac.size()) {
        error = acc_path + " and " + dac_path + " differ in length (" + std::to_string(acc.size()) +
                " and " + std::to_string(dac.size()) + " samples)";
        return false;
    }
    c.samples = acc.size();
    c.ours = opl2_render_streams(log, c.samples, quirks);
    c.sum = compare(c.ours.sum, acc);
    c.dac = compare(c.ours.dac, dac);
    return true;
}

void print_figures(const char* stream, const StreamFigures& f, size_t n)
{
    std::printf("  %s: %s %% equal (%zu of %zu samples)", stream, percent(f.equal, n).c_str(),
                f.equal, n);
    if (f.largest != 0) {
        std::printf("; largest difference %" PRId64 " at sample %zu (%.6f s)", f.largest,
                    f.largest_at, seconds_of(f.largest_at));
    }
    std::printf("\n");
}

// Returns the exit code: 0 when both streams are equal, 1 at a divergence, EXIT_TROUBLE when an
// input cannot be used.
int compare_one(const std::string& log_path, const std::string& acc_path,
                const std::string& dac_path, uint32_t quirks, int writes_shown)
{
    std::vector<Opl2Write> log;
    std::vector<int32_t> acc;
    std::vector<int16_t> dac;
    Comparison c;
    std::string error;
    if (!run(log_path, acc_path, dac_path, quirks, log, acc, dac, c, error)) {
        program::fail(error);
        return EXIT_TROUBLE;
    }
    std::printf("%s: %zu writes, %zu samples (%.3f s)\n", log_path.c_str(), log.size(), c.samples,
                seconds_of(c.samples));
    print_figures("acc", c.sum, c.samples);
    print_figures("dac", c.dac, c.samples);
    // The earlier of the two divergences. SIZE_MAX, for a stream without one, loses to any real
    // index, so k is SIZE_MAX only if both streams are equal. At k one of the two printed pairs
    // may still agree.
    const size_t k = std::min(c.sum.first, c.dac.first);
    if (k == SIZE_MAX) {
        std::printf("  equal throughout\n");
        return 0;
    }
    std::printf(
        "  first divergence: sample %zu (%.6f s, master clocks %zu-%zu): acc %d, "
        "reference %d; dac %d, reference %d\n",
        k, seconds_of(k), k * OPL2_SAMPLE_CLOCKS, (k + 1) * OPL2_SAMPLE_CLOCKS - 1, c.ours.sum[k],
        acc[k], c.ours.dac[k], dac[k]);
    // The writes whose data reached the chip before the sample's sum was complete.
    const auto end =
        std::upper_bound(log.begin(), log.end(), (k + 1) * OPL2_SAMPLE_CLOCKS,
                         [](uint64_t clock, const Opl2Write& w) { return clock < w.clock; });
    // The search for end relies on the log being in clock order. The count is held to the writes
    // there are, so a divergence near the start does not step back past begin; with --writes 0 the
    // range is empty and the heading is left out.
    const auto from = end - std::min<ptrdiff_t>(writes_shown, end - log.begin());
    if (from != end) {
        std::printf("  the writes before it (clock register value; sample, ΦM of the data):\n");
    }
    for (auto w = from; w != end; ++w) {
        // A ΦM is four master clocks, rounded up here, and a sample is 72 of them. A write at
        // clock 1000 gives 1003 / 4 = 250, shown as sample 3, ΦM 34; one at clock 1001 gives 251,
        // ΦM 35.
        const uint64_t phi = (w->clock + 3) / 4;
        std::printf("    %s   sample %" PRIu64 " ΦM %" PRIu64 "\n", host::chip_log_line(*w).c_str(),
                    phi / 72, phi % 72);
    }
    return 1;
}

// Renders nothing: both streams come from files. samples 0 stands for the whole length.
int print_digests(const std::vector<std::string>& paths, size_t samples)
{
    if (paths.size() != 2) {
        return program::usage_error("--digests takes ACC and DAC");
    }
    std::vector<int32_t> acc;
    std::vector<int16_t> dac;
    std::string error;
    if (!read_stream(paths[0], acc, error) || !read_stream(paths[1], dac, error)) {
        program::fail(error);
        return EXIT_TROUBLE;
    }
    // Asking for more samples than the streams hold is an error, so the resize below can only
    // shorten them and never pads with zeros.
    if (acc.size() != dac.size() || (samples != 0 && samples > acc.size())) {
        program::fail(program::printable(paths[0]) + " and " + program::printable(paths[1]) +
                      " hold " + std::to_string(acc.size()) + " and " + std::to_string(dac.size()) +
                      " samples");
        return EXIT_TROUBLE;
    }
    if (samples != 0) {
        acc.resize(samples);
        dac.resize(samples);
    }
    // The name comes from the ACC path alone, cut at the first dot: ref/tune.acc.xz gives tune.
    std::string name = paths[0].substr(paths[0].find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    std::fputs(
        opl2_reference::format_digests(name, opl2_reference::block_digests(acc, dac), acc.size())
            .c_str(),
        stdout);
    return 0;
}

// One row for each named log. Here the reference files must be .xz and lie in model/;
// find_reference is not used.
int compare_index(const std::string& root, uint32_t quirks)
{
    std::string text, error;
    if (!program::read_text(root + "/index.tsv", INDEX_FILE, text, error)) {
        program::fail(error);
        return EXIT_TROUBLE;
    }
    std::istringstream index(text);
    std::string line;
    std::getline(index, line);  // the header
    std::printf("%-20s %9s %9s %9s %14s\n", "log", "samples", "acc %", "dac %", "first differs");
    bool all_equal = true;
    while (std::getline(index, line)) {
        // The name is the first column; a line without a tab is taken whole, since find then gives
        // npos. Empty names are skipped.
        const std::string name = line.substr(0, line.find('\t'));
        if (name.empty()) {
            continue;
        }
        std::vector<Opl2Write> log;
        std::vector<int32_t> acc;
        std::vector<int16_t> dac;
        Comparison c;
        if (!run(root + "/logs/" + name + ".log", root + "/model/" + name + ".acc.xz",
                 root + "/model/" + name + ".dac.xz", quirks, log, acc, dac, c, error)) {
            // An entry that cannot be read ends the table at once with exit code 2; rows already
            // printed stay.
            program::fail(error);
            return EXIT_TROUBLE;
        }
        const size_t first = std::min(c.sum.first, c.dac.first);
        all_equal = all_equal && first == SIZE_MAX;
        std::printf("%-20s %9zu %9s %9s %14s\n", name.c_str(), c.samples,
                    percent(c.sum.equal, c.samples).c_str(),
                    percent(c.dac.equal, c.samples).c_str(),
                    first == SIZE_MAX ? "-" : std::to_string(first).c_str());
        // Shows each row as soon as it is done, even into a pipe, as the next render may take a
        // while.
        std::fflush(stdout);
    }
    return all_equal ? 0 : 1;
}

// Each --without names a quirk of QUIRKS.
CLI::Validator quirk_name()
{
    // CLI11 takes an empty string from a validator as acceptance and any other text as the error
    // to print.
    return CLI::Validator(
        [](std::string& value) -> std::string {
            const bool known = std::any_of(std::begin(QUIRKS), std::end(QUIRKS),
                                           [&](const QuirkName& q) { return value == q.name; });
            return known ? "" : "no quirk named '" + program::printable(value) + "'";
        },
        "");
}

// Picks the form of the command line by the number of paths, as the option itself admits none to
// three. This is a plain overload beside the template that compares two streams.
int compare(const std::vector<std::string>& paths, const std::string& index_root, uint32_t quirks,
            int writes_shown)
{
    if (!index_root.empty()) {
        return paths.empty() ? compare_index(index_root, quirks)
                             : program::usage_error("--index takes no LOG");
    }
    if (paths.size() == 3) {
        return compare_one(paths[0], paths[1], paths[2], quirks, writes_shown);
    }
    if (paths.size() != 2) {
        return program::usage_error("give LOG REFERENCE, LOG ACC DAC or --index ROOT");
    }
    std::string acc, dac;
    // Tested before the search, so that a log given with a single stream file gets a message about
    // the missing form and not about a missing reference.
    if (!is_directory(paths[1])) {
        return program::usage_error(program::printable(paths[1]) +
                                    " is not a folder; name ACC and DAC files instead");
    }
    if (!find_reference(paths[1], log_name(paths[0]), acc, dac)) {
        program::fail("no " + log_name(paths[0]) + ".acc.xz and " + log_name(paths[0]) +
                      ".dac.xz in " + program::printable(paths[1]) + " or its model/");
        return EXIT_TROUBLE;
    }
    return compare_one(paths[0], acc, dac, quirks, writes_shown);
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{
        "Renders a chip log on our OPL2 core and compares it, sample for sample, with "
        "reference output: the accumulator sum (int32 a sample) and the DAC value "
        "(int16).",
        "opl2_compare"};
    std::vector<std::string> paths, without;
    std::string index_root;
    int writes_shown = 6;
    bool digests = false;
    // 0 means that --samples was not given; the option's own check turns down an explicit 0.
    size_t samples = 0;
    std::string quirk_names;
    for (const QuirkName& q : QUIRKS) {
        quirk_names += std::string(quirk_names.empty() ? "" : ", ") + q.name;
    }
    app.add_option("LOG REFERENCE | LOG ACC DAC", paths,
                   "the chip log (text, or .xz), and the folder that holds NAME.acc.xz and "
                   "NAME.dac.xz (NAME: the log's file name without .log), there or in its "
                   "model/ folder; or the two streams named (xz or raw)")
        ->expected(0, 3);
    app.add_option("--index", index_root, "every log of ROOT/index.tsv, as a table")
        ->type_name("ROOT");
    app.add_option("--without", without,
                   "render with one of the core's chip behaviours off (repeatable): " + quirk_names)
        ->type_name("QUIRK")
        ->check(quirk_name());
    app.add_option("--writes", writes_shown,
                   "how many writes to show before the first divergence (0 to 1000; default 6)")
        ->type_name("N")
        ->check(program::whole_in(0, 1000));
    app.add_flag("--digests", digests,
                 "print the block digests of the two reference streams ACC DAC, as the tests "
                 "keep them");
    app.add_option("--samples", samples, "with --digests: of the first N samples only")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    app.footer(
        "Exit code 0 when both streams are equal throughout, 1 when not, 2 for a bad "
        "command line or input.");
    return program::run(app, argc, argv, [&] {
        // Starts with all the chip's behaviours on, and each --without clears its bits; naming one
        // twice changes nothing. The result of find_if is used without a test against the end
        // because the option's check has already refused names that are not in QUIRKS.
        uint32_t quirks = OPL2_QUIRKS_CHIP;
        for (const std::string& name : without) {
            quirks &= ~std::find_if(std::begin(QUIRKS), std::end(QUIRKS), [&](const QuirkName& q) {
                           return name == q.name;
                       })->quirk;
        }
        return digests ? print_digests(paths, samples)
                       : compare(paths, index_root, quirks, writes_shown);
    });
}
