/*
 * Walks the trace once, in order, and sorts its entries into lists of clocks and values. Two small
 * state machines run along with the pass: DacUploadReader gathers palette components, and
 * count_bytes with count joins the two bytes of a timer count. Both are fed only entries from
 * outside interrupts, so a handler's port writes cannot break into a sequence of the main flow.
 */
#include "platform/host/program_trace.h"

#include "platform/pc_hardware.h"

namespace host {
namespace {

constexpr uint8_t VIDEO_SERVICES = 0x10;
constexpr uint8_t DOS_SERVICES = 0x21;

}  // namespace

bool DacUploadReader::take(const TraceEntry& e)
{
    if (e.event != Event::PortOut8) {
        return false;
    }
    if (e.port == DAC_WRITE_INDEX_PORT) {
        // An index of 0 starts over even in the middle of an upload; another index drops the one
        // under way.
        components = e.value == 0 ? 0 : -1;
        upload.clock = e.clock;
        return false;
    }
    if (e.port != DAC_DATA_PORT || components < 0) {
        return false;
    }
    upload.palette.rgb[components] = static_cast<uint8_t>(e.value);
    if (++components < static_cast<int>(sizeof upload.palette.rgb)) {
        return false;
    }
    components = -1;
    return true;
}

ProgramTrace read_program_trace(const std::vector<TraceEntry>& trace)
{
    ProgramTrace t;
    DacUploadReader dac;
    // Timer chip: a control word for channel 0, then the count's low and high bytes.
    int count_bytes = -1;
    uint16_t count = 0;
    for (const TraceEntry& e : trace) {
        // Tested before in_interrupt, so an IRQ0 is listed even when its entry is marked as inside
        // an interrupt.
        if (e.event == Event::HardwareInterrupt && e.port == IRQ0_VECTOR) {
            t.irq0s.push_back(e.clock);
        }
        if (e.in_interrupt) {
            continue;
        }
        if (dac.take(e)) {
            t.uploads.push_back(dac.upload);
        }
        const uint8_t ah = static_cast<uint8_t>(e.value >> 8);
        switch (e.event) {
            case Event::PortOut8:
                if (e.port == DAC_READ_INDEX_PORT && e.value == 0) {
                    t.dac_reads.push_back(e.clock);
                } else if (e.port == PIT_CONTROL_PORT && (e.value >> 6) == 0) {
                    // Only access mode 3, low byte then high byte, is followed: 0x36 has 3 in bits
                    // 4-5 and starts the wait.
                    count_bytes = (e.value >> 4 & 3) == 3 ? 0 : -1;
                } else if (e.port == PIT_CHANNEL_0_PORT && count_bytes >= 0) {
                    // Low byte 0xA9, then high byte 0x04, give 0x04A9 = 1,193.
                    count =
                        static_cast<uint16_t>(count_bytes == 0 ? e.value : count | e.value << 8);
                    if (++count_bytes == 2) {
                        t.timer_rates.push_back({e.clock, count == 0 ? 65536u : count});
                        count_bytes = -1;
                    }
                }
                break;
            case Event::PortIn8:
                if (e.port == KEYBOARD_DATA_PORT) {
                    t.keyboard_reads.push_back({e.clock, static_cast<uint8_t>(e.value)});
                }
                break;
            case Event::Interrupt:
                if (e.port == VIDEO_SERVICES && e.value == 0x4F02) {
                    t.graphics_mode_sets.push_back(e.clock);
                } else if (e.port == VIDEO_SERVICES && e.value == 0x4F05) {
                    t.window_moves.push_back(e.clock);
                } else if (e.port == DOS_SERVICES && ah == 0x09) {
                    t.strings_printed.push_back(e.clock);
                }
                break;
            default:
                break;
        }
    }
    return t;
}

}  // namespace host
