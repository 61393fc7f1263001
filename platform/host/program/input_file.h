// One way every host program reads a file: whole, after checking from what it is and its size
// that it can be what the program expects. Each refusal is one line, "PATH: what is wrong":
//
//   x.rad: no such file
//   x.rad: is a folder, not a file
//   x.rad: is a device, not a file
//   x.rad: is empty
//   x.rad: 2,147,483,648 bytes, too large for a RAD 1.0 module (at most 65,536)
//   x.score: not text: byte 0x00 on line 3
//
// Regular files and pipes (a FIFO, /dev/stdin from a pipe) are read; a pipe is read up to the
// limit and no further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace program {

// What a program takes from a file: named in messages ("a RAD 1.0 module"), and the size it
// can have at most.
struct InputKind {
    const char* name;
    size_t most_bytes;
};

// Reads the whole file into bytes; false with "PATH: what" in error.
bool read_input(const std::string& path, const InputKind& kind, std::vector<uint8_t>& bytes,
                std::string& error);

// Reads a text file: as read_input, then refused if a byte is a control character other than
// tab and line end, or the bytes are not UTF-8. Line ends CR LF become LF.
bool read_text(const std::string& path, const InputKind& kind, std::string& text,
               std::string& error);

// The checks of read_input that need no reading, for a file that a library opens by its path
// (a FreeType face): false with "PATH: what" in error.
bool check_input(const std::string& path, const InputKind& kind, std::string& error);

}  // namespace program
