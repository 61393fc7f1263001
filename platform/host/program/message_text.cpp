/*
 * Turns raw bytes and large counts into plain ASCII for messages.
 */
#include "platform/host/program/message_text.h"

#include <cstdio>

namespace program {

std::string printable(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\\') {
            // Doubled, so that a backslash in the text is not taken for the start of an escape.
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
    }
    return shown;
}

std::string grouped(uint64_t count)
{
    std::string digits = std::to_string(count);
    // Works from the right: 1234567 gets a comma at 4, then at 1; with three digits or fewer left
    // it stops.
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

}  // namespace program
