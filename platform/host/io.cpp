// The I/O port map of the virtual PC. Ports nobody answers read as 0xFF, as an open ISA bus.
#include "platform/host/devices.h"
#include "platform/pc_hardware.h"

namespace host {

// The port is passed on because one device routine serves several. OPL2_DATA_PORT has no case
// here, so it reads as 0xFF although io_write8 accepts it.
uint8_t io_read8(Machine& m, uint16_t port)
{
    switch (port) {
        case PIC_COMMAND_PORT:
        case PIC_MASK_PORT:
            return pic_read(m, port);
        case PIT_CHANNEL_0_PORT:
        case PIT_CONTROL_PORT:
            return pit_read(m, port);
        // Reading does not consume the scan code: it stays until keyboard_due stores the next one,
        // so repeated reads give the same byte.
        case KEYBOARD_DATA_PORT:
            return m.keyboard.data;
        case OPL2_ADDRESS_PORT: {
            // Preset to the open-bus value, which the caller gets if the device leaves status
            // untouched.
            uint8_t status = 0xFF;
            opl2_port_read(m, m.clock, port, status);
            return status;
        }
        case DAC_READ_INDEX_PORT:
        case DAC_WRITE_INDEX_PORT:
        case DAC_DATA_PORT:
            return dac_read(m, port);
        case CRTC_INDEX_PORT:
        case CRTC_DATA_PORT:
            return crtc_read(m, port);
        case INPUT_STATUS_PORT:
            return vga_status_read(m);
        default:
            return 0xFF;
    }
}

void io_write8(Machine& m, uint16_t port, uint8_t value)
{
    switch (port) {
        case PIC_COMMAND_PORT:
        case PIC_MASK_PORT:
            pic_write(m, port, value);
            break;
        case PIT_CHANNEL_0_PORT:
        case PIT_CONTROL_PORT:
            pit_write(m, port, value);
            break;
        case OPL2_ADDRESS_PORT:
        case OPL2_DATA_PORT:
            opl2_port_write(m, m.clock, port, value);
            break;
        case DAC_READ_INDEX_PORT:
        case DAC_WRITE_INDEX_PORT:
        case DAC_DATA_PORT:
            dac_write(m, port, value);
            break;
        case CRTC_INDEX_PORT:
        case CRTC_DATA_PORT:
            crtc_write(m, port, value);
            break;
        // Writes to the keyboard data and input status ports end here too and are dropped, as this
        // map only reads them.
        default:
            break;
    }
}

}  // namespace host
