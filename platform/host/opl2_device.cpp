#include "platform/host/opl2_device.h"

#include <algorithm>
#include <utility>

#include "platform/host/machine.h"

namespace host {
namespace {

// Without samples the chip's sample count follows the clock, so that turning them back on
// starts from now.
void skip_samples(Opl2Device& chip, uint64_t clock)
{
    if (!chip.make_samples) {
        chip.stream.chip.samples = std::max<uint64_t>(
            chip.stream.chip.samples, (clock + OPL2_SAMPLE_CLOCKS - 1) / OPL2_SAMPLE_CLOCKS);
    }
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
    skip_samples(chip, clock);
    if (port == OPL2_ADDRESS_PORT) {
        opl2_stream_write_address(chip.stream, clock, value, chip.pending);
    } else if (port == OPL2_DATA_PORT) {
        chip.log.push_back({clock, chip.stream.chip.address, value});
        opl2_stream_write_data(chip.stream, clock, value, chip.pending);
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
    skip_samples(m.opl2, clock);
    value = opl2_stream_read_status(m.opl2.stream, clock, m.opl2.pending);
    deliver(m.opl2);
    return true;
}

void advance_audio(Machine& m)
{
    skip_samples(m.opl2, m.clock);
    opl2_stream_advance(m.opl2.stream, m.clock, m.opl2.pending);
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
