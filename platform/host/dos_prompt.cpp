// What the screen shows at power-on: a PC that has booted DOS and waits at the prompt from
// which the show is started.
#include "platform/host/devices.h"

namespace host {
namespace {

constexpr const char* BOOT_TEXT =
    "Memory test: 640K base, 15360K extended  OK\r\n"
    "VGA BIOS with VESA 1.2, 512K video memory\r\n"
    "\r\n"
    "Starting MS-DOS...\r\n"
    "\r\n"
    "C:\\>cd \\halvoma\r\n"
    "\r\n"
    "C:\\HALVOMA>";

}  // namespace

void show_dos_prompt(Machine& m)
{
    for (const char* c = BOOT_TEXT; *c != '\0'; ++c) {
        console_output(m, static_cast<uint8_t>(*c));
    }
}

}  // namespace host
