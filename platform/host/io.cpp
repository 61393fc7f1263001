// The I/O port map of the virtual PC. Ports nobody answers read as 0xFF, as an open ISA bus.
#include "platform/host/devices.h"

namespace host {

uint8_t io_read8(Machine& m, uint16_t port)
{
    switch (port) {
        case 0x20:
        case 0x21:
            return pic_read(m, port);
        case 0x40:
        case 0x43:
            return pit_read(m, port);
        case 0x60:
            return m.keyboard.data;
        case OPL2_ADDRESS_PORT: {
            uint8_t status = 0xFF;
            opl2_port_read(m, m.clock, port, status);
            return status;
        }
        case 0x3C7:
        case 0x3C8:
        case 0x3C9:
            return dac_read(m, port);
        case 0x3D4:
        case 0x3D5:
            return crtc_read(m, port);
        case 0x3DA:
            return vga_status_read(m);
        default:
            return 0xFF;
    }
}

void io_write8(Machine& m, uint16_t port, uint8_t value)
{
    switch (port) {
        case 0x20:
        case 0x21:
            pic_write(m, port, value);
            break;
        case 0x40:
        case 0x43:
            pit_write(m, port, value);
            break;
        case OPL2_ADDRESS_PORT:
        case OPL2_DATA_PORT:
            opl2_port_write(m, m.clock, port, value);
            break;
        case 0x3C7:
        case 0x3C8:
        case 0x3C9:
            dac_write(m, port, value);
            break;
        case 0x3D4:
        case 0x3D5:
            crtc_write(m, port, value);
            break;
        default:
            break;
    }
}

}  // namespace host
