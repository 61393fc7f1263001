// A kit: a folder with the inputs of an intro of one's own, turned into the show's six blocks.
//
//   picture.png    any 640x480 image libpng reads       else the show's scene
//   tune.rad       a RAD 1.0 module                     else the show's score
//   tune.score     or a score that radc compiles
//   credits.txt    the credits screen's lines           else the show's credits
//   greetings.txt  pages of two 22-glyph lines in bars  else the show's greetings
//   font.txt       the credits' font in fontc's art     else the show's text font
//
// Every input is read and checked before any block is made; a kit with a fault gives none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture/picture_image.h"

namespace kit {

struct Block {
    const char* file;  // its name in a blocks folder
    std::vector<uint8_t> bytes;
};

struct Result {
    std::vector<std::string> faults;  // one line each, naming the file (and line) and what
    std::vector<std::string> notes;   // what was taken from the show, what was painted
    std::vector<Block> blocks;        // the six, when there is no fault
};

// kit_dir empty: the show itself, every block rebuilt from the show's own sources under
// assets_dir. room: the bytes that the module, greetings and credits may take together.
Result build_kit(const std::string& kit_dir, const std::string& assets_dir,
                 const QuantiseChoice& choice, uint32_t room);

// Writes the blocks into dir (made if need be), each whole or not at all. Throws
// std::runtime_error naming the file that could not be written.
void write_blocks(const std::vector<Block>& blocks, const std::string& dir);

}  // namespace kit
