/*
 * Builds the show's data blocks from a kit folder, taking the show's own asset wherever the kit
 * lacks a file. build_kit converts the inputs one after another and gathers their faults in a
 * shared Inputs record instead of stopping at the first, so one run can report several. The fonts
 * come first because the credits and the default picture use them. Blocks are returned only when
 * no fault was recorded, and write_blocks then puts them on disk.
 */
#include "tools/kit/kit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "music/host/module_file.h"
#include "platform/host/program/input_file.h"
#include "platform/host/program/message_text.h"
#include "platform/host/program/output_file.h"
#include "tools/credits/credits.h"
#include "tools/fontc/font_source.h"
#include "tools/glyphsheet/glyph_sheet.h"
#include "tools/greetings/greetings.h"
#include "tools/radc/rad_write.h"
#include "tools/radc/score.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// A score of 32 full patterns is some 300 KB of text; a PNG of 640x480 a few MB at most.
constexpr program::InputKind SCORE_FILE = {"a score", 4 << 20};
constexpr program::InputKind PICTURE_FILE = {"a PNG picture", 64 << 20};

// Turns the error text of program::read_text into an exception, the form in which Inputs::check
// records a fault.
std::string read_text(const std::string& path, const program::InputKind& kind)
{
    std::string text, error;
    if (!program::read_text(path, kind, text, error)) {
        throw std::runtime_error(error);
    }
    return text;
}

std::string choice_text(const QuantiseChoice& c)
{
    // %g writes at most 13 characters for a double, so 16 bytes hold it; 0.50 is shown as 0.5.
    char dithering[16];
    std::snprintf(dithering, sizeof dithering, "%g", c.dithering);
    return std::to_string(c.colours) + " colours, " +
           (c.dithering > 0 ? std::string("dithering ") + dithering : "no dithering");
}

// Finds the size by really quantising and encoding the picture, so each call costs a full
// conversion. advice() orders its tries with that in mind.
size_t stream_bytes(const ImageRgba& image, const QuantiseChoice& c)
{
    const Picture picture = quantise_picture(image, c);
    return encode_picture(picture.pixels, picture.palette).size();
}

// What would make a picture fit that does not: no dithering first, then fewer colours. The
// fewest colours are tried first, so that a picture that nothing helps costs one try.
std::string advice(const ImageRgba& image, const QuantiseChoice& tried)
{
    QuantiseChoice c = tried;
    if (c.dithering > 0) {
        // Stays 0 for all later tries, so fewer colours are always measured without dithering.
        c.dithering = 0;
        const size_t bytes = stream_bytes(image, c);
        if (bytes <= PICTURE_BLOCK_LIMIT) {
            return "without dithering it is " + program::grouped(bytes) + " bytes (--dither 0)";
        }
    }
    // Completes the options the advice quotes. If dithering was on, it has to be switched off too,
    // or the sizes measured below would not hold.
    const std::string flag = tried.dithering > 0 ? " --dither 0)" : ")";
    // A choice of fewer than 8 colours keeps its own count, so the advice does not ask for more
    // colours than were tried.
    const int fewest = std::min(8, c.colours);
    QuantiseChoice least = c;
    least.colours = fewest;
    const size_t least_bytes = stream_bytes(image, least);
    if (least_bytes > PICTURE_BLOCK_LIMIT) {
        return "even " + choice_text(least) + " make " + program::grouped(least_bytes) +
               " bytes: the picture needs larger areas of one flat colour (a run of up to 63 " +
               "pixels along a row codes in 2 bytes)";
    }
    // Goes from many colours to few, so the first count that fits keeps the most colours of those
    // listed. With 100 chosen, 192 and 128 are skipped and 96 is tried first.
    for (const int colours : {192, 128, 96, 64, 48, 32, 24, 16}) {
        if (colours < c.colours) {
            c.colours = colours;
            const size_t bytes = stream_bytes(image, c);
            if (bytes <= PICTURE_BLOCK_LIMIT) {
                return "with " + choice_text(c) + " it is " + program::grouped(bytes) +
                       " bytes (--colours " + std::to_string(colours) + flag;
            }
        }
    }
    // No listed count helped, but `least` was measured above and fits.
    return "with " + choice_text(least) + " it is " + program::grouped(least_bytes) +
           " bytes (--colours " + std::to_string(fewest) + flag;
}

// What the steps of build_kit share: the two folders, and the result in which faults and notes
// collect.
struct Inputs {
    std::string kit_dir, assets_dir;
    Result result;

    // The kit's file, or empty when the kit has none (the show's own is then taken).
    std::string kit_file(const std::string& name)
    {
        // Without this test an empty kit_dir would give "/" + name, a file in the root folder.
        if (kit_dir.empty()) {
            return {};
        }
        const std::string path = kit_dir + "/" + name;
        return fs::exists(path) ? path : std::string();
    }

    void fallback(const std::string& name, const std::string& what)
    {
        // With no kit at all the show's own files are what was asked for, so there is nothing to
        // note.
        if (!kit_dir.empty()) {
            result.notes.push_back(name + ": none in the kit, the show's " + what);
        }
    }

    // Runs one check; a fault it throws is recorded and the input counts as missing.
    template <typename Check>
    bool check(Check&& run)
    {
        // The catch undoes nothing: a variable that the check assigned before it threw keeps that
        // value, so the caller must not rely on it after a false.
        try {
            run();
            return true;
        } catch (const std::exception& e) {
            result.faults.push_back(e.what());
            return false;
        }
    }
};

// Throws at the first row with ink in either code. Rows lie 16 to a glyph, so the space is read
// from offset 32 * 16 = 512. snprintf stays inside its buffer by cutting off a message with a very
// long path.
void check_font_blanks(const Font& font, const std::string& name)
{
    for (const int code : {0x00, 0x20}) {
        for (int row = 0; row < GLYPH_ROWS; ++row) {
            if (font[size_t(code) * GLYPH_ROWS + row] != 0) {
                char what[160];
                std::snprintf(what, sizeof what,
                              "%s: code %02X draws ink; it must stay blank (the credits screen "
                              "is cleared with code 00 and spaces fill the lines)",
                              name.c_str(), code);
                throw std::runtime_error(what);
            }
        }
    }
}

}  // namespace

// An empty kit_dir builds everything from assets_dir. `room` is the number of bytes that tune,
// greetings and credits may take together. `choice` applies to a kit's picture only, not to the
// scene drawn in its place.
Result build_kit(const std::string& kit_dir, const std::string& assets_dir,
                 const QuantiseChoice& choice, uint32_t room)
{
    Inputs in{kit_dir, assets_dir, {}};
    // Returns at once, since directory_iterator below would throw for a path that is no folder.
    if (!kit_dir.empty() && !fs::is_directory(kit_dir)) {
        in.result.faults.push_back(kit_dir + ": not a folder");
        return in.result;
    }
    // A file named like an input but not as one would be passed over for the show's own.
    if (!kit_dir.empty()) {
        const std::set<std::string> inputs{"picture.png", "tune.rad",      "tune.score",
                                           "credits.txt", "greetings.txt", "font.txt"};
        for (const fs::directory_entry& entry : fs::directory_iterator(kit_dir)) {
            const std::string name = entry.path().filename().string();
            const std::string stem = entry.path().stem().string();
            const bool input_stem = stem == "picture" || stem == "tune" || stem == "credits" ||
                                    stem == "greetings" || stem == "font";
            // "picture.jpg" has a known stem but is not a listed name, so it is a fault;
            // "notes.txt" has no known stem and is ignored.
            if (input_stem && !inputs.count(name)) {
                in.result.faults.push_back(entry.path().string() + ": not a kit's input; they " +
                                           "are picture.png, tune.rad or tune.score, " +
                                           "credits.txt, greetings.txt and font.txt");
            }
        }
    }
    const std::string fonts = assets_dir + "/fonts/";
    std::vector<uint8_t> text_font, credits, picture_stream, glyph_sheet, greetings, module;

    // The show's own font letters its scene; the kit's, if any, the credits.
    Font show_font{}, font{};
    in.check([&] {
        show_font = build_font_from_files({fonts + "text_font.txt", fonts + "cp437.txt"});
    });
    font = show_font;
    // Goes false when the kit's font fails. `font` may by then hold the rejected table, so the
    // credits are given null in its place.
    bool font_ok = true;
    if (const std::string path = in.kit_file("font.txt"); !path.empty()) {
        font_ok = in.check([&] {
            // The credits show printable ASCII only: the kit's font need draw no more.
            font = build_font_from_files({path});
            check_font_blanks(font, path);
        });
    } else {
        in.fallback("font.txt", "text font");
    }
    text_font.assign(font.begin(), font.end());

    std::string credits_path = in.kit_file("credits.txt");
    if (credits_path.empty()) {
        credits_path = assets_dir + "/credits.txt";
        in.fallback("credits.txt", "credits");
    }
    in.check([&] {
        credits = build_credits(credits_path, read_text(credits_path, CREDITS_SOURCE),
                                font_ok ? &font : nullptr);
    });

    std::string greetings_path = in.kit_file("greetings.txt");
    if (greetings_path.empty()) {
        greetings_path = assets_dir + "/greetings.txt";
        in.fallback("greetings.txt", "greetings");
    }
    in.check([&] {
        greetings = build_greetings(greetings_path, read_text(greetings_path, GREETINGS_SOURCE));
    });

    const std::string rad_path = in.kit_file("tune.rad");
    std::string score_path = in.kit_file("tune.score");
    if (!rad_path.empty() && !score_path.empty()) {
        // `module` stays empty here, which also skips the check of the total size further down.
        in.result.faults.push_back(kit_dir +
                                   ": both tune.rad and tune.score; keep the one to play");
    } else if (!rad_path.empty()) {
        // A module the player would take with its guards correcting it is refused too: a
        // kit's tune keeps to the format.
        const music_host::ModuleFile file = music_host::read_module_file(rad_path);
        // The reader hands its fault back in `message`, so it is recorded directly and not by way
        // of check().
        if (file.message.empty()) {
            module = file.bytes;
        } else {
            in.result.faults.push_back(file.message);
        }
    } else {
        if (score_path.empty()) {
            score_path = assets_dir + "/music/theme.score";
            in.fallback("tune.rad or tune.score", "tune");
        }
        // The score is compiled into a RAD module, so both branches leave the same kind of data in
        // `module`.
        in.check([&] {
            module =
                radc::write_rad(radc::parse_score(read_text(score_path, SCORE_FILE), score_path));
        });
    }

    const size_t sized = module.size() + greetings.size() + credits.size();
    // The sum means something only when all three inputs are there; an empty one would make it too
    // small. With a room of 30,000, parts of 20,000, 4,000 and 7,000 bytes are 1,000 over. The
    // comparison also keeps sized - room from wrapping round.
    if (!module.empty() && !greetings.empty() && !credits.empty() && sized > room) {
        in.result.faults.push_back(
            "the tune (" + program::grouped(module.size()) + " bytes), the greetings (" +
            program::grouped(greetings.size()) + ") and the credits (" +
            program::grouped(credits.size()) + ") make " + program::grouped(sized) + " bytes, " +
            program::grouped(sized - room) + " over the " + program::grouped(room) +
            " that INTRO.EXE's 64 KiB segment leaves them");
    }

    // The sheet is no kit input: it is rendered from the installed face each time, so a missing
    // face is a fault even for a complete kit.
    in.check([&] { glyph_sheet = build_glyph_sheet(SHEET_FONT_PATH); });

    if (const std::string path = in.kit_file("picture.png"); !path.empty()) {
        in.check([&] {
            std::string error;
            if (!program::check_input(path, PICTURE_FILE, error)) {
                throw std::runtime_error(error);
            }
            const ImageRgba image = read_png(path);
            // The picture is not scaled to fit, so any other size is refused before the costly
            // quantising.
            if (image.width != PICTURE_WIDTH || image.height != PICTURE_HEIGHT) {
                throw std::runtime_error(path + ": " + std::to_string(image.width) + "x" +
                                         std::to_string(image.height) + "; the picture is 640x480");
            }
            const Picture picture = quantise_picture(image, choice);
            picture_stream = encode_picture(picture.pixels, picture.palette);
            if (picture_stream.size() > PICTURE_BLOCK_LIMIT) {
                // Taken before clear() sets the size to 0; the message adds the limit back to show
                // the full size.
                const size_t over = picture_stream.size() - PICTURE_BLOCK_LIMIT;
                picture_stream.clear();
                throw std::runtime_error(path + ": the picture stream would be " +
                                         program::grouped(over + PICTURE_BLOCK_LIMIT) + " bytes, " +
                                         program::grouped(over) + " over its limit of " +
                                         program::grouped(PICTURE_BLOCK_LIMIT) + " (" +
                                         choice_text(choice) + "); " + advice(image, choice));
            }
            in.result.notes.push_back(path + ": " + program::grouped(picture_stream.size()) +
                                      " bytes of picture stream (" + choice_text(choice) + ")");
            // This is a note and not a fault: the stream is kept, and a count of zero is passed
            // over in silence.
            if (const int painted = box_pixels_painted(image)) {
                in.result.notes.push_back(
                    path + ": the text box (x " + std::to_string(BOX_LEFT) + "-" +
                    std::to_string(BOX_RIGHT) + ", y " + std::to_string(BOX_TOP) + "-" +
                    std::to_string(BOX_BOTTOM) + ") painted white over " +
                    program::grouped(size_t(painted)) + " pixels that were not");
            }
        });
    } else {
        in.fallback("picture.png", "picture");
        in.check([&] {
            // Uses show_font even when the kit brings its own font, so a kit's lettering does not
            // alter the scene.
            const Picture picture = draw_scene(show_font);
            picture_stream = encode_picture(picture.pixels, picture.palette);
        });
    }

    // All or nothing: a single fault leaves `blocks` empty, while faults and notes are returned
    // either way.
    if (in.result.faults.empty()) {
        in.result.blocks = {
            {"text_font.bin", text_font},           {"credits_message.bin", credits},
            {"picture_stream.bin", picture_stream}, {"glyph_sheet.bin", glyph_sheet},
            {"greetings_text.bin", greetings},      {"rad_module.rad", module}};
    }
    return in.result;
}

// Stops with an exception at the first block that cannot be written; blocks written before it stay
// on disk.
void write_blocks(const std::vector<Block>& blocks, const std::string& dir)
{
    std::error_code made;
    // The error_code form does not throw, and an existing folder is no error. If the folder could
    // not be made, the first write below fails and reports it.
    fs::create_directories(dir, made);
    for (const Block& block : blocks) {
        std::string error;
        if (!program::write_output(dir + "/" + block.file, block.bytes, error)) {
            throw std::runtime_error(error);
        }
    }
}

}  // namespace kit
