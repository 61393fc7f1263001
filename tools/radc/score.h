// The score: a text a musician edits, read into a Song.
//
//   description "text"                     optional; written with its zero byte
//   speed 3                                initial ticks per line, 0-31 (6 if not given)
//   instrument 12  E2 80 02 17 F0 60 F6 F6 0C 00 02
//   order 2 1 0 3 j0                       pattern numbers; jN jumps to order position N
//   pattern 0
//   00   A-1 12 ... | ... .. C44 | ...     line 00-63, then up to nine cells, channel 0 first
//
// A cell is "note instrument effect": note D-2, C#3, C-2 (the C at the top of octave 2), OFF
// (key-off) or ...; instrument two decimal digits or ..; effect a hex digit and a two-digit
// decimal parameter (C44) or .... "#" at the start of a word begins a comment.
#pragma once

#include <stdexcept>
#include <string>

#include "tools/radc/song.h"

namespace radc {

// A score that breaks a limit; what() is "name:line: reason".
struct ScoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Song parse_score(const std::string& text, const std::string& name);

}  // namespace radc
