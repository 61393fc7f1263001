// Text for messages: what a user gave, shown so that any byte of it can be seen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace program {

// The text with every byte that is not printable ASCII written as \xNN (a NUL as \x00, a tab
// as \t): a message quoting binary input neither breaks the terminal nor ends early.
std::string printable(std::string_view text);

// A count with its thousands grouped: 2,147,483,648.
std::string grouped(uint64_t count);

}  // namespace program
