// platform/pc.h for module_fuzz: the OPL2's two ports and nothing else. The player reaches
// the machine only through opl_write, so this is all it needs; any other call does not link.
// Every data write is checked as it happens: an address latched first, and a register the
// chip has (0x01-0xF5).
#include <cstdio>
#include <cstdlib>

#include "fuzz/opl_ports.h"
#include "platform/pc.h"
#include "platform/pc_hardware.h"

namespace {

constexpr uint8_t STATUS_IDLE = 0x06;  // no timer flags; bits 2-1 read 1 on an OPL2
constexpr int FIRST_REGISTER = 0x01;   // the chip's registers: 0x01 test ... 0xF5 waveforms
constexpr int LAST_REGISTER = 0xF5;
constexpr int NO_ADDRESS = -1;

int latched = NO_ADDRESS;

[[noreturn]] void broken(const char* what, uint16_t port, int value)
{
    std::fprintf(stderr, "broken: %s (port 0x%X, 0x%X)\n", what, port, value);
    std::abort();
}

}  // namespace

void opl_ports_reset()
{
    latched = NO_ADDRESS;
}

uint8_t port_in8(uint16_t port)
{
    if (port != OPL2_ADDRESS_PORT) {
        broken("a read of a port other than the chip's status", port, 0);
    }
    return STATUS_IDLE;
}

void port_out8(uint16_t port, uint8_t value)
{
    if (port == OPL2_ADDRESS_PORT) {
        latched = value;
    } else if (port != OPL2_DATA_PORT) {
        broken("a write to a port other than the chip's", port, value);
    } else if (latched < FIRST_REGISTER || latched > LAST_REGISTER) {
        broken("data for a register the chip does not have", port, latched);
    }
}
