/*
 * Walks a RAD module in place, copying none of its sections. rad_read_layout carries one 32-bit
 * position through them in stored order, since each start is known only once the section before
 * has been measured. rad_line_end steps over a line by calling rad_read_note, whose byte count
 * tells it where the next note record begins. Nothing is kept between calls.
 */
#include "music/rad_format.h"

namespace {

RadLayout failed(RadError error, uint32_t offset)
{
    RadLayout layout{};
    layout.error = error;
    layout.error_offset = offset;
    return layout;
}

}  // namespace

RadLayout rad_read_layout(RadBytes module)
{
    if (module.size > RAD_MAX_BYTES) {
        return failed(RadError::too_large, RAD_MAX_BYTES);
    }
    if (module.size < RAD_HEADER_BYTES) {
        return failed(RadError::truncated_header, module.size);
    }
    if (rad_word(module, 0) != RAD_SIGNATURE_WORD_0 ||
        rad_word(module, 2) != RAD_SIGNATURE_WORD_2) {
        return failed(RadError::bad_signature, 0);
    }
    if (module.data[RAD_VERSION_OFFSET] != RAD_VERSION_1_0) {
        return failed(RadError::bad_version, RAD_VERSION_OFFSET);
    }
    RadLayout layout{};
    layout.flags = module.data[RAD_FLAGS_OFFSET];
    uint32_t p = RAD_HEADER_BYTES;
    if (layout.flags & RAD_FLAG_DESCRIPTION) {
        while (p < module.size && module.data[p] != 0) {
            ++p;
        }
        if (p == module.size) {
            return failed(RadError::unterminated_description, RAD_HEADER_BYTES);
        }
        ++p;
    }
    // After a description ending at byte 65,535, p is 65,536 and the cast gives 0; the loop's
    // first check then fails and returns a fresh layout, so that 0 never gets out as a valid
    // offset.
    layout.instrument_list = static_cast<uint16_t>(p);
    for (;;) {
        if (!rad_holds(module, p, 1)) {
            return failed(RadError::truncated_instrument_list, p);
        }
        if (module.data[p] == 0) {
            break;
        }
        // In a 30-byte module with a number at 18, the record fills 19 to 29 and passes; the walk
        // then fails at 30, where the ending 0 is due.
        if (!rad_holds(module, p + 1, RAD_INSTRUMENT_RECORD_BYTES)) {
            return failed(RadError::truncated_instrument_list, p);
        }
        p += 1 + RAD_INSTRUMENT_RECORD_BYTES;
    }
    ++p;
    if (!rad_holds(module, p, 1)) {
        return failed(RadError::truncated_order_list, p);
    }
    layout.order_count = module.data[p];
    if (layout.order_count == 0) {
        return failed(RadError::no_orders, p);
    }
    ++p;
    if (!rad_holds(module, p, layout.order_count)) {
        return failed(RadError::truncated_order_list, p);
    }
    layout.order_list = static_cast<uint16_t>(p);
    p += layout.order_count;
    if (!rad_holds(module, p, 2 * RAD_PATTERNS)) {
        return failed(RadError::truncated_pattern_table, p);
    }
    layout.pattern_table = static_cast<uint16_t>(p);
    layout.error = RadError::none;
    return layout;
}

bool rad_read_note(RadBytes module, uint32_t offset, RadNoteRecord& record)
{
    if (!rad_holds(module, offset, 3)) {
        return false;
    }
    record.channel_byte = module.data[offset];
    record.note = module.data[offset + 1];
    record.command = module.data[offset + 2];
    record.parameter = 0;
    record.bytes = 3;
    if (rad_effect(record.command) != 0) {
        // The first three bytes are already stored, so a false return from here leaves record
        // partly filled.
        if (!rad_holds(module, offset + 3, 1)) {
            return false;
        }
        record.parameter = module.data[offset + 3];
        record.bytes = 4;
    }
    return true;
}

uint32_t rad_line_end(RadBytes module, uint32_t offset)
{
    // For a line at 100 with a 3-byte and then a 4-byte last record, p goes 101, 104, 108.
    uint32_t p = offset + 1;
    RadNoteRecord record;
    do {
        if (!rad_read_note(module, p, record)) {
            return 0;
        }
        p += record.bytes;
    } while (!(record.channel_byte & RAD_LAST_RECORD));
    return p;
}
