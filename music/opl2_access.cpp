#include "music/opl2_access.h"

#include "platform/pc.h"
#include "platform/pc_hardware.h"

const uint8_t OPERATOR_OFFSETS[9] = {0x20, 0x21, 0x22, 0x28, 0x29, 0x2A, 0x30, 0x31, 0x32};

namespace {

// The YM3812 takes 12 of its 3.58 MHz clocks (3.3 us) to latch an address and 84 (23.5 us)
// to take a data byte. Each status read of the address port is one ISA cycle of about 1 us,
// so fixed runs of reads pass that time on any machine, chip present or not.
constexpr uint8_t ADDRESS_PAUSE_READS = 6;
constexpr uint8_t DATA_PAUSE_READS = 22;

constexpr uint8_t FIRST_RESET_REGISTER = 0x20;
constexpr uint8_t LAST_RESET_REGISTER = 0xF5;

void pause(uint8_t reads)
{
    for (uint8_t i = 0; i < reads; ++i) {
        port_in8(OPL2_ADDRESS_PORT);
    }
}

}  // namespace

void opl_write(uint8_t reg, uint8_t value)
{
    port_out8(OPL2_ADDRESS_PORT, reg);
    pause(ADDRESS_PAUSE_READS);
    port_out8(OPL2_DATA_PORT, value);
    pause(DATA_PAUSE_READS);
}

void opl_reset()
{
    for (uint16_t reg = FIRST_RESET_REGISTER; reg <= LAST_RESET_REGISTER; ++reg) {
        opl_write(static_cast<uint8_t>(reg), 0);
    }
}
