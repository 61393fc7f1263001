// The OPL2 (YM3812) of the AdLib at 0x388/0x389.
//
//   0x388  write: register address latch; read: status   i--- ----  IRQ (a timer flag set)
//                                                        -a-- ----  timer 1 flag
//                                                        --b- ----  timer 2 flag
//   0x389  write: data for the latched register
//
// Every data write goes into the chip log with its clock, and then to on_write: that is where
// an emulator of the chip is fed. With no emulator the timers never run and the status reads 0.
#include "platform/host/devices.h"

namespace host {

uint8_t opl_read(Machine&, uint16_t port)
{
    return port == 0x388 ? 0x00 : 0xFF;
}

void opl_write(Machine& m, uint16_t port, uint8_t value)
{
    OplPort& opl = m.opl;
    if (port == 0x388) {
        opl.address = value;
        return;
    }
    const ChipWrite write{m.clock, opl.address, value};
    opl.log.push_back(write);
    if (opl.on_write) {
        opl.on_write(write);
    }
}

}  // namespace host
