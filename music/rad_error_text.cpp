/*
 * Maps each RadError to a fixed phrase held in a string literal, so the caller frees nothing.
 */
#include "music/rad_format.h"

const char* rad_error_text(RadError error)
{
    switch (error) {
        case RadError::too_large:
            return "more than 65,536 bytes: 16-bit offsets cannot reach past";
        case RadError::truncated_header:
            return "shorter than the 18-byte header";
        case RadError::bad_signature:
            return "no \"RAD \" signature";
        case RadError::bad_version:
            return "version is not 0x10 (1.0)";
        case RadError::unterminated_description:
            return "description has no zero byte before the end";
        case RadError::truncated_instrument_list:
            return "instrument list runs past the end";
        case RadError::truncated_order_list:
            return "order list runs past the end";
        case RadError::no_orders:
            return "order count is 0";
        case RadError::truncated_pattern_table:
            return "pattern table runs past the end";
        // With no default label, a compiler that warns about unhandled enumerators can point out a
        // new error without a text.
        case RadError::none:
            break;
    }
    // Reached for none and for values outside the enumeration, so the result is never null.
    return "";
}
