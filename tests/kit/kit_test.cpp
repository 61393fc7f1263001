// The kit tool's checks and blocks: the show rebuilt from its own sources, a kit's picture
// made to keep what the greetings need, and every refusal naming the file, the line and what.
#include "tools/kit/kit.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tools/glyphsheet/sheet_colours.h"

namespace {

namespace fs = std::filesystem;

const std::string ASSETS = std::string(INTRO_SOURCE_DIR) + "/assets";
// The bytes that tune, greetings and credits may take together; the room test below counts on this
// exact figure.
constexpr uint32_t ROOM = 26624;

// Reads the bytes unconverted; a file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh kit folder under the test's temporary folder, removed at the end.
struct Kit {
    fs::path dir;
    // The process id keeps test programs running side by side out of each other's folders.
    explicit Kit(const std::string& name)
        : dir(fs::temp_directory_path() / ("kit_test_" + std::to_string(::getpid()) + "_" + name))
    {
        // Clears what a run cut off before its destructor may have left: a stale file would count
        // as input of this kit.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Kit() { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // build reads it; binary mode keeps line ends and bytes as given.
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // A 640x480 picture (or another size) whose pixel (x, y) has the colour rgb(x, y).
    template <typename Rgb>
    void picture(Rgb rgb, int width = 640, int height = 480) const
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Packed as 0xRRGGBB: 0x201010 is stored as the bytes 0x20, 0x10, 0x10.
                const uint32_t c = rgb(x, y);
                uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
                p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
            }
        }
        png_image image;
        // libpng's simplified API wants the structure zeroed, with the version set, before the
        // call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_RGB;
        // ASSERT_TRUE needs a function returning void, and its failure leaves this method but not
        // the test that called it.
        ASSERT_TRUE(png_image_write_to_file(&image, (dir / "picture.png").c_str(), 0, pixels.data(),
                                            width * 3, nullptr));
    }
    // What the folder lacks is taken from ASSETS, so a test writes only the inputs it is about.
    kit::Result build(QuantiseChoice choice = {}) const
    {
        return kit::build_kit(dir.string(), ASSETS, choice, ROOM);
    }
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Returns a reference into result, which must outlive it. A missing block throws, which GoogleTest
// reports as a failure of the test.
const kit::Block& block(const kit::Result& result, const std::string& file)
{
    for (const kit::Block& b : result.blocks) {
        if (b.file == file) {
            return b;
        }
    }
    throw std::runtime_error("no block " + file);
}

// Two lines make a page. Each is 22 letters between bars plus the newline, 25 bytes, so dropping
// the first 25 bytes of one page leaves a single line.
std::string greetings_pages(int pages)
{
    std::string text;
    for (int i = 0; i < 2 * pages; ++i) {
        text += "|" + std::string(22, 'a') + "|\n";
    }
    return text;
}

}  // namespace

TEST(Kit, WithoutAFolderRebuildsTheShowsSixBlocksByteForByte)
{
    // An empty path stands for no kit folder and, unlike an empty folder, yields no notes.
    const kit::Result result = kit::build_kit("", ASSETS, {}, ROOM);
    ASSERT_TRUE(result.faults.empty()) << joined(result.faults);
    EXPECT_TRUE(result.notes.empty()) << joined(result.notes);
    ASSERT_EQ(result.blocks.size(), 6u);
    for (const kit::Block& b : result.blocks) {
        EXPECT_EQ(b.bytes, read_file(ASSETS + "/blocks/" + b.file)) << b.file;
    }
}

TEST(Kit, AnEmptyFolderIsTheShowAndSaysSo)
{
    const Kit kit("empty");
    const kit::Result result = kit.build();
    ASSERT_TRUE(result.faults.empty()) << joined(result.faults);
    EXPECT_EQ(result.notes.size(), 5u) << joined(result.notes);
    EXPECT_EQ(block(result, "picture_stream.bin").bytes,
              read_file(ASSETS + "/blocks/picture_stream.bin"));
}

TEST(Kit, APictureKeepsWhatTheGreetingsNeed)
{
    const Kit kit("picture");
    // A photo-like field of soft colour with a dark blot over where the text box goes.
    kit.picture([](int x, int y) {
        const bool blot = x > 400 && y > 200 && x < 640 && y < 260;
        return blot ? 0x201010u : uint32_t((x * 255 / 639) << 16 | (y * 255 / 479) << 8 | 0x60);
    });
    const kit::Result result = kit.build({64, 0});
    ASSERT_TRUE(result.faults.empty()) << joined(result.faults);
    DecodedPicture picture;
    ASSERT_TRUE(decode_picture(block(result, "picture_stream.bin").bytes, picture));
    ASSERT_EQ(picture.pixels.size(), size_t(PICTURE_PIXELS));
    // The AND of the three components is 255 only when each of them is, so entry 8 must be pure
    // white.
    EXPECT_EQ(picture.palette[8 * 3] & picture.palette[8 * 3 + 1] & picture.palette[8 * 3 + 2],
              255);
    for (int level = 1; level <= SHEET_INK_LEVELS; ++level) {
        const Rgb grey = sheet_ink_rgb(level);
        // Levels count from 1, so level 1 sits at entry SHEET_INK_FIRST; an entry is three bytes.
        const uint8_t* entry = &picture.palette[size_t(SHEET_INK_FIRST + level - 1) * 3];
        EXPECT_EQ(entry[0], grey.r);
        EXPECT_EQ(entry[1], grey.g);
        EXPECT_EQ(entry[2], grey.b);
    }
    int box_pixels = 0;
    // Both bounds are inclusive. The whole box must be the background entry: 220 * 36 = 7,920
    // pixels, the figure the note repeats.
    for (int y = BOX_TOP; y <= BOX_BOTTOM; ++y) {
        for (int x = BOX_LEFT; x <= BOX_RIGHT; ++x) {
            box_pixels += picture.pixels[size_t(y) * PICTURE_WIDTH + x] == SHEET_BACKGROUND;
        }
    }
    EXPECT_EQ(box_pixels, 220 * 36);
    EXPECT_NE(joined(result.notes).find("painted white over 7,920 pixels"), std::string::npos)
        << joined(result.notes);
}

TEST(Kit, APictureTooRichToFitIsRefusedWithTheFiguresAndWhatWouldFit)
{
    const Kit kit("rich");
    // Colour waves across every row: each colour the quantiser keeps is a band the rows cross
    // again and again, so fewer colours make fewer and longer runs.
    kit.picture([](int x, int y) {
        // Six waves of red cross a row and, at 0.7 of the rate, 4.2 of blue; y shifts the phase.
        // 128 plus or minus 127 stays within 1 to 255, so no component spills into its neighbour.
        const double a = x * 6 * 2 * M_PI / 640 + y / 50.0;
        return uint32_t(128 + 127 * std::sin(a)) << 16 | uint32_t(y * 255 / 479) << 8 |
               uint32_t(128 + 127 * std::cos(a * 0.7));
    });
    // The colour count and the dithering chosen here come back in the refusal's text.
    const kit::Result result = kit.build({PICTURE_OWN_COLOURS, 1});
    ASSERT_EQ(result.faults.size(), 1u) << joined(result.faults);
    const std::string& fault = result.faults[0];
    EXPECT_NE(fault.find("picture.png: the picture stream would be "), std::string::npos) << fault;
    EXPECT_NE(fault.find(" over its limit of 65,536 (234 colours, dithering 1)"), std::string::npos)
        << fault;
    EXPECT_NE(fault.find("--colours"), std::string::npos) << fault;
    // A refusal yields no blocks at all, so a caller cannot write a partial set.
    EXPECT_TRUE(result.blocks.empty());
}

TEST(Kit, NoisePastHelpIsRefusedWithTheFewestColoursFigures)
{
    const Kit kit("noise");
    // The seed is fixed and the C++ standard defines mt19937's sequence, so each run draws the
    // same picture.
    std::mt19937 random(3);
    // Captured by reference, so the generator moves on at each pixel. The largest product, 299 *
    // 0x5555 = 0x63AA47, fits the 24 bits of a colour.
    kit.picture([&](int, int) { return uint32_t(random() % 300) * 0x5555u; });
    const kit::Result result = kit.build();
    ASSERT_EQ(result.faults.size(), 1u) << joined(result.faults);
    EXPECT_NE(result.faults[0].find("even 8 colours, no dithering make "), std::string::npos)
        << result.faults[0];
}

TEST(Kit, EachBadInputIsRefusedNamingItsFileLineAndFault)
{
    const struct {
        const char* what;
        const char* file;
        std::string text;
        const char* fault;
    } cases[] = {
        {"a credits line past column 78", "credits.txt", "a\n" + std::string(80, 'x') + "\n",
         "credits.txt:2: the line reaches screen column 79"},
        {"the first credits line starts at column 20", "credits.txt", std::string(60, 'x'),
         "credits.txt:1: the line reaches screen column 79 (it starts at column 20)"},
        {"a dollar in the credits", "credits.txt", "a\nb $5\n", "credits.txt:2: column 3: '$'"},
        {"a letter the font has not", "credits.txt", "caf\xc3\xa9\n",
         "credits.txt:1: column 4: '\\xC3' is not printable ASCII"},
        {"16 lines of credits", "credits.txt", std::string(16, '\n'),
         "credits.txt:16: the message starts on row 10"},
        {"a greetings line of 21", "greetings.txt",
         greetings_pages(1) + "|" + std::string(21, 'a') + "|\n",
         "greetings.txt:3: 21 characters between the bars"},
        {"a glyph the sheet leaves blank", "greetings.txt",
         "|" + std::string(21, 'a') + "@|\n" + greetings_pages(1),
         "greetings.txt:1: column 22: the glyph sheet has no glyph for '@'"},
        {"a page of one line", "greetings.txt", greetings_pages(1).substr(25),
         "greetings.txt: 1 lines; the text is pages of 2 lines"},
        {"a module with a bad header", "tune.rad", "RAD \x01", "tune.rad: not a playable"},
        {"a score with a bad line", "tune.score", "speed 3\nbogus\n", "tune.score:2:"},
        {"a font that draws the space", "font.txt",
         "= 20\n" +
             [] {
                 std::string rows;
                 for (int r = 0; r < 16; ++r) {
                     // Ink in row 8 alone is enough for the refusal. The code is hexadecimal: 20
                     // is the space.
                     rows += r == 8 ? "########\n" : "........\n";
                 }
                 return rows;
             }(),
         "font.txt: code 20 draws ink"},
        {"a picture that is not a PNG", "picture.png", "GIF89a", "picture.png: "},
        {"a picture of another kind", "picture.jpg", "", "picture.jpg: not a kit's input"},
    };
    for (const auto& c : cases) {
        // Made and removed in each pass, so no case sees the file of the one before.
        const Kit kit("case");
        kit.write(c.file, c.text);
        const kit::Result result = kit.build();
        // Exactly one fault: greetings with a short third line also have an odd number of lines,
        // yet only the line is reported.
        ASSERT_EQ(result.faults.size(), 1u) << c.what << ":\n" << joined(result.faults);
        EXPECT_NE(result.faults[0].find(c.fault), std::string::npos)
            << c.what << ": " << result.faults[0];
        EXPECT_TRUE(result.blocks.empty()) << c.what;
    }
}

TEST(Kit, AModuleThePlayersGuardsWouldCorrectIsRefused)
{
    const Kit kit("guarded");
    std::vector<uint8_t> module = read_file(ASSETS + "/blocks/rad_module.rad");
    // The mask keeps the top bit and replaces the seven below it: 0x83 would become 0x89.
    module[222] = uint8_t((module[222] & 0x80) | 9);  // pattern 0, line 0: channel 9
    // Built from iterators because the module is binary: a zero byte must not end the string.
    kit.write("tune.rad", std::string(module.begin(), module.end()));
    const kit::Result result = kit.build();
    ASSERT_EQ(result.faults.size(), 1u) << joined(result.faults);
    EXPECT_NE(result.faults[0].find("tune.rad: outside the format"), std::string::npos)
        << result.faults[0];
    EXPECT_NE(result.faults[0].find("channel 9"), std::string::npos) << result.faults[0];
}

TEST(Kit, EveryFaultIsReportedAtOnce)
{
    const Kit kit("faults");
    kit.picture([](int, int) { return 0u; }, 320, 200);
    kit.write("credits.txt", "$\n");
    kit.write("greetings.txt", "|a|\n");
    // The bad header adds no fault of its own: with both tunes present the pair is the fault,
    // which makes four with the picture, the credits and the greetings.
    kit.write("tune.rad", "RAD ");
    kit.write("tune.score", "speed 3\n");
    const kit::Result result = kit.build();
    EXPECT_EQ(result.faults.size(), 4u) << joined(result.faults);
    const std::string all = joined(result.faults);
    EXPECT_NE(all.find("picture.png: 320x200; the picture is 640x480"), std::string::npos) << all;
    EXPECT_NE(all.find("both tune.rad and tune.score"), std::string::npos) << all;
    EXPECT_TRUE(result.blocks.empty());
}

TEST(Kit, ACreditsCharacterTheKitsFontDoesNotDrawIsRefused)
{
    const Kit kit("font");
    std::string font = "= 41\n";
    for (int r = 0; r < 16; ++r) {
        // Ink in rows 3 to 11 of the letter A, hexadecimal 41, the one glyph this font draws.
        font += r > 2 && r < 12 ? "..####..\n" : "........\n";
    }
    kit.write("font.txt", font);
    // The space at column 2 passes without a glyph, so the B at column 3 is the only fault.
    kit.write("credits.txt", "AAA\nA B\n");
    const kit::Result result = kit.build();
    ASSERT_EQ(result.faults.size(), 1u) << joined(result.faults);
    EXPECT_NE(result.faults[0].find("credits.txt:2: column 3: the font draws no glyph for 'B'"),
              std::string::npos)
        << result.faults[0];
}

TEST(Kit, TheTuneGreetingsAndCreditsMustFitTheRoomTheDosSegmentLeaves)
{
    const Kit kit("room");
    // The show's tune is 10,213 bytes; 400 pages of greetings are 18,401 more.
    kit.write("greetings.txt", greetings_pages(400));
    const kit::Result result = kit.build();
    ASSERT_EQ(result.faults.size(), 1u) << joined(result.faults);
    EXPECT_NE(result.faults[0].find("over the 26,624 that INTRO.EXE's 64 KiB segment leaves"),
              std::string::npos)
        << result.faults[0];
}

TEST(Kit, WrittenBlocksReplaceTheFolderContentsWhole)
{
    const Kit kit("written");
    const kit::Result result = kit::build_kit("", ASSETS, {}, ROOM);
    ASSERT_TRUE(result.faults.empty());
    // The kit folder is new and has no blocks folder yet, so write_blocks has to create it.
    kit::write_blocks(result.blocks, (kit.dir / "blocks").string());
    for (const kit::Block& b : result.blocks) {
        EXPECT_EQ(read_file((kit.dir / "blocks" / b.file).string()), b.bytes) << b.file;
        // No .tmp name may remain beside a block once the writing is done.
        EXPECT_FALSE(fs::exists(kit.dir / "blocks" / (std::string(b.file) + ".tmp")));
    }
}
