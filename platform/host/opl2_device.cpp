#include "platform/host/opl2_device.h"

#include <utility>

#include "platform/host/machine.h"

namespace host {
namespace {

// Where the chip's samples go: the pending list, or nowhere when no one listens.
std::vector<int16_t>* sink(Opl2Device& chip)
{
    return chip.make_samples ? &chip.pending : nullptr;
}

void deliver(Opl2Device& chip)
{
    if (chip.observer && !chip.pending.empty()) {
        chip.observer(chip.pending.data(), chip.pending.size());
        chip.pending.clear();
    }
}

}  // namespace

bool opl2_port_write(Machine& m, uint64_t clock, uint16_t port, uint8_t value)
{
    Opl2Device& chip = m.opl2;
    if (port == OPL2_ADDRESS_PORT) {
        chip.address = value;
        opl2_stream_write_address(chip.stream, clock, value, sink(chip));
    } else if (port == OPL2_DATA_PORT) {
        // The program's register, even where the chip took the data byte for an address too.
        chip.log.push_back({clock, chip.address, value});
        opl2_stream_write_data(chip.stream, clock, value, sink(chip));
    } else {
        return false;
    }
    deliver(chip);
    return true;
}

bool opl2_port_read(Machine& m, uint64_t clock, uint16_t port, uint8_t& value)
{
    if (port != OPL2_ADDRESS_PORT) {
        return false;
    }
    value = opl2_stream_read_status(m.opl2.stream, clock, sink(m.opl2));
    deliver(m.opl2);
    return true;
}

void advance_audio(Machine& m)
{
    opl2_stream_advance(m.opl2.stream, m.clock, sink(m.opl2));
    deliver(m.opl2);
}

void set_audio_observer(Machine& m, AudioObserver observer)
{
    m.opl2.observer = std::move(observer);
    deliver(m.opl2);
}

std::vector<int16_t> take_audio(Machine& m)
{
    advance_audio(m);
    return std::move(m.opl2.pending);
}

}  // namespace host
